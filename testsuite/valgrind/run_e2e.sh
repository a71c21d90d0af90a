#!/usr/bin/env bash
# Runs the whole end-to-end suite with smcrun, smcrun_par, bltlcheck and smc
# under valgrind's memcheck. Each binary is replaced by a wrapper script of
# the same name that runs it under valgrind with its report going to a log
# file of its own (standard error stays the program's, which the scripts
# compare); a run whose log is not empty, or that valgrind ends with its
# error status, is recorded in a shared failure log, and the script fails
# when that log is not empty at the end.
#
#   testsuite/valgrind/run_e2e.sh [BUILD_DIR [SCRIPT...]]
#
# BUILD_DIR (default: build in the source tree) is configured and built
# when needed; SCRIPT names limit the run to those scripts (faults, serial,
# ...). faults.sh runs 50 random test files here (FAULTS_INPUTS), not 300:
# the front end's memory safety is the fuzzer's job, under AddressSanitizer.
# Definite leaks are errors; leaks of objects that the design keeps until
# the process exits are suppressed in memcheck.supp, each entry saying
# which. Not wrapped: smcrun_mpi (mpirun starts it, and Open MPI would need
# suppressions of its own) and the installed copies that install.sh runs.
set -euo pipefail

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$SRC/build}
shift $(($# > 0 ? 1 : 0))
HERE=$SRC/testsuite/valgrind
E2E=$SRC/testsuite/e2e
VALGRIND=$(command -v valgrind) || { echo "valgrind is not installed" >&2; exit 1; }

cmake -S "$SRC" -B "$BUILD" > /dev/null
# The wrappers run from each case's own folder: the paths must be absolute.
BUILD=$(cd "$BUILD" && pwd)
cmake --build "$BUILD" --target smcrun smcrun_par bltlcheck smc bnagree exact_reach -j8 > /dev/null

WORK=$(mktemp -d "${TMPDIR:-/tmp}/smc-valgrind.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/logs"
FAILURES=$WORK/failures.log
: > "$FAILURES"

# wrap NAME REAL: writes the wrapper $WORK/bin/NAME.
wrap() {
  cat > "$WORK/bin/$1" <<WRAPPER
#!/bin/sh
# $1 under memcheck; a report is kept and recorded as a failure. Only
# absolute paths here: a test may run the program with an empty PATH. A
# Ctrl-C to the group reaches the program; SIGINT, SIGTERM and SIGHUP sent to
# the wrapper alone (kill <pid>, timeout) are passed on to it. The wrapper
# waits and passes on the program's status. (A signal ignored on entry, as
# under nohup, stays ignored: the shell cannot trap it. The program keeps
# the wrapper's standard input, kept on fd 3 first: a background command's
# own standard input is /dev/null before its redirections apply.)
# (A Ctrl-C to the group so reaches the program twice; it stops once.) The
# cases that send such a signal skip themselves, with a note.
trap : INT
# smcrun_par sets this itself by executing itself anew, which would leave
# valgrind behind; set here, the program runs under memcheck throughout.
[ -n "\${OMP_WAIT_POLICY:-}" ] || export OMP_WAIT_POLICY=passive
log="$WORK/logs/$1.\$\$.log"
exec 3<&0
"$VALGRIND" --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite \\
  --track-fds=no -q --suppressions="$HERE/memcheck.supp" --log-file="\$log" "$2" "\$@" 0<&3 3<&- &
child=\$!
trap 'kill -INT \$child' INT
trap 'kill -TERM \$child' TERM
trap 'kill -HUP \$child' HUP
# A trapped signal interrupts wait; wait again until the program has ended.
while :; do
  wait \$child
  rc=\$?
  kill -0 \$child 2> /dev/null || break
done
if [ -s "\$log" ] || [ \$rc = 99 ]; then
  { echo "== $1 \$*: status \$rc, report \$log"; /bin/cat "\$log"; } >> "$FAILURES"
else
  /bin/rm -f "\$log"
fi
exit \$rc
WRAPPER
  chmod +x "$WORK/bin/$1"
}

binary() { find "$BUILD" -type f -name "$1" -perm -u+x -path "*/src/*" | head -n 1; }
for name in smcrun smcrun_par bltlcheck smc; do
  real=$(binary "$name")
  [ -n "$real" ] || { echo "no $name in $BUILD" >&2; exit 1; }
  wrap "$name" "$real"
done

export E2E_DIR=$E2E SMC_SOURCE_DIR=$SRC SMC_BUILD_DIR=$BUILD CMAKE=$(command -v cmake)
export SMCRUN=$WORK/bin/smcrun SMCRUN_PAR=$WORK/bin/smcrun_par BLTLCHECK=$WORK/bin/bltlcheck
export SMC=$WORK/bin/smc
# The formats' test tool only compares files, and the exact oracle only
# computes the reference probabilities: they run natively.
export BNAGREE=$(find "$BUILD" -type f -name bnagree -perm -u+x | head -n 1)
export EXACT_REACH=$(find "$BUILD" -type f -name exact_reach -perm -u+x | head -n 1)
mpi=$(binary smcrun_mpi)
if [ -n "$mpi" ]; then export SMCRUN_MPI=$mpi; else unset SMCRUN_MPI; fi

start=$(date +%s)
failed=()
export FAULTS_INPUTS=${FAULTS_INPUTS:-50}
# Scripts that repeat one kind of run many times take fewer rounds here.
export E2E_UNDER_VALGRIND=1
scripts=("$@")
# Each script once, with its cases for every program (a script that CTest
# runs once per program takes them all when given none).
[ ${#scripts[@]} -gt 0 ] || scripts=($(sed -n 's/^smc_e2e(\([a-z_]*\).*/\1/p' "$E2E/CMakeLists.txt" | sort -u))
# A script's time limit under memcheck (the longest takes a few minutes).
SCRIPT_LIMIT=${MEMCHECK_SCRIPT_LIMIT:-1200}
# run_one NAME: runs one script and leaves its summary line in
# $WORK/NAME.line and its status in $WORK/NAME.status.
run_one() {
  local name=$1 t0 status=0
  t0=$(date +%s)
  # Every script has a time limit, so that no case can hang the run.
  timeout -k 30 "$SCRIPT_LIMIT" bash "$E2E/$name.sh" < /dev/null > "$WORK/$name.out" 2>&1 || status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    echo "e2e.$name under memcheck: FAILED: over the time limit of $SCRIPT_LIMIT s"
    tail -n 20 "$WORK/$name.out"
  elif [ "$status" = 0 ]; then
    echo "e2e.$name under memcheck: ok ($(tail -n 1 "$WORK/$name.out"), $(($(date +%s) - t0)) s)"
    # The cases that skipped themselves here, each with its reason.
    grep '^skipped: ' "$WORK/$name.out" | sed 's/^/  /' || true
  elif [ "$status" = 77 ]; then
    echo "e2e.$name under memcheck: skipped ($(tail -n 1 "$WORK/$name.out"))"
  else
    echo "e2e.$name under memcheck: FAILED ($(($(date +%s) - t0)) s)"
    grep -E '^(FAILED|---)' "$WORK/$name.out" | head -n 40 || true
  fi > "$WORK/$name.line"
  echo "$status" > "$WORK/$name.status"
}
# A program under memcheck runs on one core whatever its threads, so the
# scripts run side by side, MEMCHECK_JOBS at a time (default: the usable
# cores, at most 4). The scripts that time signals or hold the terminal run
# afterwards, one at a time, on an otherwise idle machine.
jobs=${MEMCHECK_JOBS:-$(nproc)}
[ "$jobs" -le 4 ] || jobs=4
[ "$jobs" -ge 1 ] || jobs=1
alone=" stops terminal spawn parallel "
shared=() single=()
for name in "${scripts[@]}"; do
  case $alone in *" $name "*) single+=("$name") ;; *) shared+=("$name") ;; esac
done
report() {
  cat "$WORK/$1.line"
  case $(cat "$WORK/$1.status") in 0|77) ;; *) failed+=("$1") ;; esac
}
running=()
for name in "${shared[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
  running+=("$name")
done
wait
for name in "${running[@]}"; do report "$name"; done
for name in "${single[@]}"; do
  run_one "$name"
  report "$name"
done
echo "memcheck run: $(($(date +%s) - start)) s"

if [ -s "$FAILURES" ]; then
  echo "memcheck reported errors:"
  head -n 200 "$FAILURES"
  exit 1
fi
[ ${#failed[@]} = 0 ] || { echo "failed under memcheck: ${failed[*]}"; exit 1; }
echo "memcheck clean"
