# Shared helpers of the end-to-end scripts: a scratch folder per case, a
# stub python first on PATH, a run wrapper and whole-output comparisons.
#
# A script sources this file, then for each case:
#   begin "what the case shows"     fresh folder, made the working directory
#   model 'sh commands'             writes model.sh, run by the stub python
#   checker 'sh commands'           replaces the default checker ./chk
#   run "$SMCRUN" tests.txt model.sh ./chk prop trace
#   expect_rc 0
#   expect_out <<'EOF' ... EOF      whole standard output, timings masked
#   expect_err <<'EOF' ... EOF      whole standard error
# The driver starts each tool itself, with no shell in between, so the tool is the
# process that the driver waits for: to have the driver see a signal, a
# model or checker kills itself (kill -9 $$).
# Each script ends with `finish`, which prints "N passed, N failed"; a
# script that cannot run on this machine calls `skip`, which CTest reports
# as skipped (exit status 77).
#
# The stub python runs the model file with /bin/sh, passing the trace name
# and, in the parallel program, the seed: a model is a few shell lines that
# write whatever the checker should read. When STUB_LOG is set, every call
# is appended to it as one line.
set -u

# Ends a script that cannot run here: CTest counts status 77 as skipped.
skip() {
  echo "skipped: $1"
  exit 77
}

E2E_DIR=${E2E_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/smc-e2e.XXXXXX")
# Only the script itself cleans up: a background subshell inherits the trap
# and must not remove the folder when it ends.
trap '[ "$BASHPID" != "$$" ] || rm -rf "$E2E_ROOT"' EXIT
mkdir -p "$E2E_ROOT/bin"
cp "$E2E_DIR/stubs/python" "$E2E_ROOT/bin/python"
chmod +x "$E2E_ROOT/bin/python"
export PATH="$E2E_ROOT/bin:$PATH"

e2e_pass=0
e2e_fail=0
e2e_skipped=0
e2e_case=""
e2e_case_ok=1
e2e_count=0

# Ends the previous case and starts a new one in a fresh folder.
begin() {
  e2e_end_case
  e2e_case=$1
  e2e_case_ok=1
  e2e_count=$((e2e_count + 1))
  CASE="$E2E_ROOT/case$e2e_count"
  mkdir -p "$CASE"
  cd "$CASE" || exit 2
  unset STUB_LOG
  # The default checker exits with the code that the trace file holds.
  printf '#!/bin/sh\nexit $(cat "$2")\n' > chk
  chmod +x chk
  : > prop
}

e2e_end_case() {
  [ -n "$e2e_case" ] || return 0
  if [ "$e2e_case_ok" = 1 ] && [ ! -e "$CASE/.mismatch" ]; then
    e2e_pass=$((e2e_pass + 1))
  else
    e2e_fail=$((e2e_fail + 1))
    echo "FAILED: $e2e_case"
  fi
  e2e_case=""
}

# Writes the model script run by the stub python ($1 trace, $2 seed).
model() { printf '%s\n' "$1" > model.sh; }

# A model whose outcome follows from its seed alone and whose duration from
# $SCHEDULE: even (no wait), skewed (the worker whose trace name begins
# with $1 waits 20 ms per sample) or uneven (one sample in four waits).
scheduled_model() {
  model 'case $SCHEDULE,$1 in
  skewed,'"$1"'*) sleep 0.02 ;;
  uneven,*) [ $(($2 % 4)) = 0 ] && sleep 0.015 ;;
esac
if [ $(($2 % 5)) -lt 3 ]; then echo 51 > "$1"; else echo 52 > "$1"; fi'
}

# After runs with SCHEDULE=even, skewed and uneven whose outputs were kept
# in out.even, out.skewed and out.uneven: the outcomes must be mixed and the
# three outputs the same.
expect_same_for_every_schedule() {
  grep -q '^CHB 0\.1 0\.9: estimate = 0\.[0-9]*, ' out.even || e2e_mismatch "the outcomes must be mixed"
  local schedule
  for schedule in skewed uneven; do
    cmp -s out.even "out.$schedule" || { e2e_mismatch "the $schedule schedule changed the output"; diff out.even "out.$schedule"; }
  done
}

# Replaces the default checker ./chk by a shell script holding the given
# lines ($1 property, $2 trace).
checker() {
  printf '#!/bin/sh\n%s\n' "$1" > chk
  chmod +x chk
}

# Writes the test file.
tests() { printf '%s\n' "$@" > tests.txt; }

# slow_build: true where the programs run many times slower than the
# optimised build: under memcheck (E2E_UNDER_VALGRIND) or in a sanitizer
# build (E2E_SLOW, set by the asan and tsan test presets). Long runs then
# take fewer samples, and `run` allows ten minutes instead of two.
slow_build() { [ -n "${E2E_SLOW:-}${E2E_UNDER_VALGRIND:-}" ]; }
E2E_RUN_LIMIT=120
! slow_build || E2E_RUN_LIMIT=600

# Runs a command with a time limit, keeping its output and exit status.
run() {
  timeout "$E2E_RUN_LIMIT" "$@" > out.txt 2> err.txt
  RC=$?
}

# Marks the case failed. The mark is also a file, so that a check run in a
# subshell (printf ... | expect_err) still counts.
e2e_mismatch() {
  e2e_case_ok=0
  : >> "$CASE/.mismatch"
  echo "--- $e2e_case: $1"
}

expect_rc() {
  [ "$RC" = "$1" ] || e2e_mismatch "exit status $RC, expected $1"
}

# Masks the figures of the report, which vary from run to run.
e2e_mask() {
  sed -e 's/^Elapsed cpu time: .*/Elapsed cpu time: <t>/' \
      -e 's/^Elapsed wall time: [0-9][0-9]*$/Elapsed wall time: <t>/' \
      -e 's/^Number of processors: [0-9][0-9]*$/Number of processors: <p>/'
}

expect_out() {
  e2e_mask < out.txt > out.masked
  if ! diff -u - out.masked > diff.txt; then
    e2e_mismatch "standard output differs"
    cat diff.txt
  fi
}

expect_err() {
  if ! diff -u - err.txt > diff.txt; then
    e2e_mismatch "standard error differs"
    cat diff.txt
  fi
}

# Checks that a file (or standard output, by default) holds a line
# matching the extended regular expression.
expect_line() {
  local file=${2:-out.txt}
  grep -E -q -- "$1" "$file" || e2e_mismatch "no line matching '$1' in $file"
}

# --- Runs that end by a signal ---------------------------------------------

# Starts the driver (or mpirun) in the background in a process group of its
# own, as a shell with job control starts a job (and with SIGINT not
# ignored, unlike a background command of a script). GROUP is its id.
start_group() {
  set -m
  "$@" > out.txt 2> err.txt &
  GROUP=$!
  set +m
}

# Makes NAME (default: started) a FIFO that a tool writes a line into when
# it has started (echo > started): await_signal then returns at once, with
# no polling. The case keeps it open for reading and writing, so that no
# writer ever blocks and a case whose tool never starts fails after the
# time limit instead of hanging.
signal_file() {
  local name=${1:-started}
  [ -z "${E2E_SIGNAL_FD:-}" ] || exec {E2E_SIGNAL_FD}>&-
  rm -f "$name"
  mkfifo "$name"
  exec {E2E_SIGNAL_FD}<> "$name"
}

# Waits at most $1 seconds (default 10) for the first line in the signal
# file.
await_signal() {
  read -r -t "${1:-10}" -u "$E2E_SIGNAL_FD" _ || e2e_mismatch "no tool signalled its start"
}

# Waits at most $1 seconds for the background driver to end: RC is its
# status, or 'hung' if the time limit ran out first (then the group is
# killed). The wait is for whichever ends first, the driver or a sleep of
# the time limit (bash 5.1's wait -n -p), so an end is seen at once.
await_end() {
  local limit=$1 sleeper ended
  (exec sleep "$limit") &
  sleeper=$!
  { wait -n -p ended "$GROUP" "$sleeper"; } 2> /dev/null
  RC=$?
  if [ "$ended" = "$GROUP" ]; then
    # SIGKILL: a sleeper still between fork and exec is a copy of this
    # shell, which a catchable signal would make run its traps.
    kill -KILL "$sleeper" 2> /dev/null
    { wait "$sleeper"; } 2> /dev/null
  else
    RC=hung
    # The group, or the process alone when it leads none (a plain
    # background command).
    kill -KILL -- -"$GROUP" 2> /dev/null || kill -KILL "$GROUP" 2> /dev/null
    { wait "$GROUP"; } 2> /dev/null
  fi
}

# signal_ignored SIG: true when this script started with SIG ignored (a
# run under nohup ignores SIGHUP; a background command of a script without
# job control ignores SIGINT). Its children then start with it ignored too,
# and a shell wrapper (the memcheck one) cannot trap it to pass it on.
signal_ignored() {
  local number key value mask=0
  number=$(kill -l "$1") || return 1
  while read -r key value; do [ "$key" != SigIgn: ] || mask=$value; done < /proc/$$/status
  (( (0x$mask >> (number - 1)) & 1 ))
}

# wrapper_blocks SIG: under memcheck (E2E_UNDER_VALGRIND), true when the
# memcheck wrapper of a program that this script starts in the background
# cannot pass SIG on, with the reason on standard output: a background
# command of a script starts with SIGINT ignored, and any signal ignored
# on entry stays so; a shell cannot trap an ignored signal.
wrapper_blocks() {
  [ -n "${E2E_UNDER_VALGRIND:-}" ] || return 1
  if [ "$1" = INT ]; then
    echo "the memcheck wrapper, a background command, starts with SIGINT ignored and cannot pass it on"
  elif signal_ignored "$1"; then
    echo "SIG$1 was ignored when the suite started (nohup?), so the memcheck wrapper cannot pass it on"
  else
    return 1
  fi
}

# await_handler PID SIG: waits (at most 30 s) until the process has set its
# own handler for SIG, read from its status in /proc, so that a signal sent
# next reaches the program's handler, however slowly the machine started it.
# A background command is a copy of this shell until it execs the program,
# and that copy has the shell's own handlers (bash catches SIGINT and
# SIGTERM while it waits): those do not count.
await_handler() {
  local pid=$1 number key value mask i shell
  number=$(kill -l "$2") || return 1
  shell=$(readlink /proc/$$/exe)
  for i in $(seq 3000); do
    if [ "$(readlink /proc/"$pid"/exe 2> /dev/null)" = "$shell" ]; then
      sleep 0.01
      continue
    fi
    mask=0
    while read -r key value; do [ "$key" != SigCgt: ] || mask=$value; done < /proc/"$pid"/status ||
      return 0
    (( (0x$mask >> (number - 1)) & 1 )) && return 0
    sleep 0.01
  done
  e2e_mismatch "process $pid set no handler for SIG$2"
}

# Ends the current case as skipped, with the reason on standard output: a
# case that cannot run here (a signal that this run cannot deliver, say)
# is neither passed nor failed.
skip_case() {
  echo "skipped: $e2e_case: $1"
  e2e_skipped=$((e2e_skipped + 1))
  e2e_case=""
}

# The processes of this case other than the script itself (and its
# subshells, which share its command line): the drivers (and mpirun with
# its ranks), the shells they started and the tools those run, found by
# their working folder and command line, whatever process group each runs
# in (every tool runs in a group of its own). Bash builtins only, so that a
# scan costs no process per process on the machine. With an extended
# regular expression, only the processes whose command line matches it.
mapfile -d '' -t E2E_SELF < /proc/$$/cmdline
case_processes() {
  local pattern=${1:-smcrun|mpirun|model\.sh|chk|sleep} proc words
  for proc in /proc/[0-9]*; do
    [ "$proc/cwd" -ef "$CASE" ] 2> /dev/null || continue
    mapfile -d '' -t words < "$proc/cmdline" 2> /dev/null || continue
    [ "${words[*]}" != "${E2E_SELF[*]}" ] || continue
    [[ " ${words[*]} " =~ $pattern ]] && echo "${proc#/proc/}"
  done
}

# Counts the running processes of the case whose command line matches the
# extended regular expression (the tools, say).
count_processes() {
  local n
  n=$(case_processes "$1" | wc -l)
  echo $((n))
}

# After the driver has ended: no process of the case may be left. A tool
# that the driver killed on its way out may take a moment to be gone, so
# the check is repeated for a while (up to 10 s, for a loaded machine)
# before it counts as left over; what is left is then killed, so that no
# case outlives the script.
expect_no_leftovers() {
  local i left
  for i in $(seq 200); do
    left=$(case_processes)
    [ -z "$left" ] && return 0
    sleep 0.05
  done
  e2e_mismatch "processes left running after the end: $(echo $left)"
  for i in $left; do kill -KILL "$i" 2> /dev/null; done
}

# Sends the signal to the driver's whole group, as a terminal sends Ctrl-C
# to its foreground job, then awaits its end (at most $2 seconds) and
# expects no process left over.
stop_group() {
  kill -"$1" -- -"$GROUP" 2> /dev/null
  await_end "$2"
  expect_no_leftovers
}

finish() {
  e2e_end_case
  if [ "$e2e_skipped" = 0 ]; then
    echo "$e2e_pass passed, $e2e_fail failed"
  else
    echo "$e2e_pass passed, $e2e_fail failed, $e2e_skipped skipped"
  fi
  [ "$e2e_fail" = 0 ]
}

# --- MPI jobs --------------------------------------------------------------

# mpi_required VAR: a script of the MPI programs skips itself unless the
# program that the variable VAR names was built and mpirun is on PATH.
mpi_required() {
  [ -n "${!1:-}" ] || skip "${1,,} was not built (no MPI found)"
  command -v mpirun > /dev/null || skip "mpirun is not on PATH"
}

# The launcher's switches for a test machine: as root, more processes than
# cores, and no process bound to a core, so that each runs its threads and
# their tools side by side.
MPIRUN=(mpirun --allow-run-as-root --oversubscribe --bind-to none)

# mpi_own_err [FILE]: standard error (err.txt) with the lines that Open MPI
# itself writes left out, and nothing else: its notices when a job is
# aborted or a process ends with a non-zero status (a block between lines of
# dashes), its "[host:pid] ..." lines about further notices, and the
# warnings of its event library while a job is torn down ("[warn] Epoll MOD(1)
# on fd 26 failed ..."). A rank writes each of its lines in one piece, so a
# notice never splits one of the program's lines.
mpi_own_err() {
  awk '/^-----+$/ { inside = !inside; next } inside { next } /^\[[^]]*:[0-9]+\] / { next }
       /^\[warn\] / { next } { print }' "${1:-err.txt}"
}
