#!/usr/bin/env bash
# The MPI sampling loop, through the real smcrun_mpi under mpirun with one
# and with three processes, the thread count of every process fixed by
# OMP_NUM_THREADS: counts, trace names, failures on any rank, the ends of a
# job by a failure or a signal with no tool of any rank left running, and
# the seeds. Skipped (status 77) where smcrun_mpi was not built or mpirun
# is missing.
source "$(dirname "$0")/lib.sh"
mpi_required SMCRUN_MPI

# mpi P T args...: runs smcrun_mpi on P processes of T threads each. The
# processes are not bound to cores, so that every one can run its T threads
# and their tools side by side.
mpi() {
  local np=$1 threads=$2
  shift 2
  OMP_NUM_THREADS=$threads run "${MPIRUN[@]}" -np "$np" -x OMP_NUM_THREADS -x PATH ${STUB_LOG:+-x STUB_LOG} ${SMC_SEED+-x SMC_SEED} \
    ${SCHEDULE:+-x SCHEDULE} "$SMCRUN_MPI" "$@"
}

# mpi_group P T: starts smcrun_mpi as mpi does, in the background in a
# process group of its own (start_group), on the usual operands.
mpi_group() {
  local np=$1 threads=$2
  OMP_NUM_THREADS=$threads start_group "${MPIRUN[@]}" -np "$np" -x OMP_NUM_THREADS -x PATH "$SMCRUN_MPI" tests.txt model.sh ./chk prop trace
}

# The program's own lines of standard error (mpi_own_err), kept in err.own.
own_err() { mpi_own_err > err.own; }

# Standard error, the launcher's notices left out, must be exactly the one
# line matching the extended regular expression.
expect_own_err() {
  own_err
  [ "$(wc -l < err.own)" = 1 ] && grep -E -q -x -- "$1" err.own ||
    { e2e_mismatch "standard error must be the one line '$1'"; cat err.own; }
}

begin "usage text ends with the MPI line, the process and thread counts and an empty line"
mpi 3 2 a b
expect_rc 1
"$SMCRUN" > usage.txt
printf 'Compiled for MPI and OpenMP.\nNumber of processes: 3\nMaximum number of threads per process: 2\n\n' >> usage.txt
sed 's/^Usage: smcrun /Usage: smcrun_mpi /' usage.txt | expect_out

# The usage output of smcrun_mpi with three processes of two threads.
mpi_usage() {
  "$SMCRUN" | sed 's/^Usage: smcrun /Usage: smcrun_mpi /'
  printf 'Compiled for MPI and OpenMP.\nNumber of processes: 3\nMaximum number of threads per process: 2\n\n'
}

begin "--help: the usage text with the MPI lines, then where to read more; every process ends, status 0"
mpi 3 2 --help
expect_rc 0
{ mpi_usage
  echo 'More in the manual pages smcrun(1) and smcrun_par(1): see man smcrun.'; } | expect_out
expect_err < /dev/null

begin "--version: the program name and the version smcrun reports, status 0"
mpi 3 2 --version
expect_rc 0
"$SMCRUN" --version | sed 's/^smcrun /smcrun_mpi /' | expect_out
expect_err < /dev/null

begin "--version with another argument: the usage text, status 1"
mpi 3 2 --version extra
expect_rc 1
mpi_usage | expect_out

begin "no test in the file: every process ends cleanly and no tool runs"
printf '# nothing\n' > tests.txt
STUB_LOG=$CASE/log mpi 3 2 tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<'OUT'
No test requested - exiting ...
OUT
expect_err < /dev/null
[ ! -e log ] || e2e_mismatch "no tool may run"

begin "a front-end error on rank 0 ends the waiting processes too"
mpi 3 2 missing.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_own_err '^Error: cannot open testfile: missing\.txt$'

begin "P = 1, T = 2: the tests see multiples of 2, traces _r0t0 and _r0t1"
tests "CHB 0.1 0.95" "SPRT 0.5 100 0.1" "CHB 0.1 0.9"
model 'echo 51 > "$1"'
STUB_LOG=$CASE/log mpi 1 2 tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<'OUT'
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
CHB 0.1 0.9: estimate = 1, successes = 116, samples = 116, C-H bound = 116
CHB 0.1 0.95: estimate = 1, successes = 150, samples = 150, C-H bound = 150
Number of processes: 1
Number of threads: 2
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null
# The workers run freely: each one's first 75 samples are the counted ones,
# and it may have drawn up to its window (32 samples) beyond them.
for t in 0 1; do
  drawn=$(grep -c -E "^python model\\.sh _r0t${t}trace [0-9]+\$" log)
  [ "$drawn" -ge 75 ] && [ "$drawn" -le 107 ] || e2e_mismatch "worker r0t$t must draw 75 to 107 samples, drew $drawn"
done
[ "$(awk '{print $4}' log | sort -u | wc -l)" = "$(wc -l < log)" ] || e2e_mismatch "seeds must differ from sample to sample"

begin "P = 3, T = 2: steps of 6, the whole deciding iteration counts, a trace name per worker"
# SPRT accepts at 12; CHB 0.1 0.9 needs 116 samples and sees 120; CHB 0.1
# 0.95 needs 150, a multiple of 6. The folder part of the trace stays in
# front of the worker's prefix.
mkdir out
tests "CHB 0.1 0.95" "SPRT 0.5 100 0.1" "CHB 0.1 0.9"
model 'echo 51 > "$1"'
STUB_LOG=$CASE/log mpi 3 2 tests.txt model.sh ./chk prop out/t.txt
expect_rc 0
expect_out <<'OUT'
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
CHB 0.1 0.9: estimate = 1, successes = 120, samples = 120, C-H bound = 116
CHB 0.1 0.95: estimate = 1, successes = 150, samples = 150, C-H bound = 150
Number of processes: 3
Number of threads: 2
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null
for w in r0t0 r0t1 r1t0 r1t1 r2t0 r2t1; do
  drawn=$(grep -c -E "^python model\\.sh out/_${w}t\\.txt [0-9]+\$" log)
  [ "$drawn" -ge 25 ] && [ "$drawn" -le 57 ] || e2e_mismatch "worker $w must draw 25 to 57 samples, drew $drawn"
  [ -e "out/_${w}t.txt" ] || e2e_mismatch "trace out/_${w}t.txt expected"
done
# Two workers with the same generator seed would hand the simulator the
# same sequence of seed texts.
[ "$(awk '{print $4}' log | sort -u | wc -l)" = "$(wc -l < log)" ] || e2e_mismatch "no seed text may repeat, within or across workers"

begin "P = 3, T = 1: steps of 3, one worker per process"
tests "CHB 0.1 0.9"
model 'echo 51 > "$1"'
STUB_LOG=$CASE/log mpi 3 1 tests.txt model.sh ./chk prop trace
expect_rc 0
expect_line '^CHB 0\.1 0\.9: estimate = 1, successes = 117, samples = 117, C-H bound = 116$'
expect_line '^Number of threads: 1$'
[ "$(awk '{print $3}' log | sort | uniq -c | awk '$1 >= 39 && $1 <= 71 {print $2}' | tr '\n' ' ')" = "_r0t0trace _r1t0trace _r2t0trace " ] ||
  e2e_mismatch "each of _r0t0trace, _r1t0trace, _r2t0trace must draw 39 to 71 samples"

begin "P = 3, T = 2: x is the sum over all processes"
# Rank 0 never succeeds, rank 1 always, rank 2 on thread 1 only: 3 of 6 per
# iteration. Rank 0's count alone would give 0, the largest rank's 2 of 6.
tests "CHB 0.1 0.9"
model 'case "$1" in _r1t*|_r2t1*) echo 51 ;; *) echo 52 ;; esac > "$1"'
mpi 3 2 tests.txt model.sh ./chk prop trace
expect_rc 0
expect_line '^CHB 0\.1 0\.9: estimate = 0\.5, successes = 60, samples = 120, C-H bound = 116$'

# Failures on one worker, in one process, end the whole job: the message
# of that worker, exit status 1, no report. Each row: processes, threads,
# the failing worker's model line, the expected message, why it matters.
fail_case() {
  begin "$5"
  tests "SPRT 0.5 100 0.1"
  model "$3"
  mpi "$1" "$2" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_own_err "$4"
}
fail_case 3 2 'case "$1" in _r2t1*) echo 0 ;; *) echo 51 ;; esac > "$1"' \
  '^Error: unknown return code from trace checker - return code: 0$' \
  "a checker failure on the last thread of rank 2 ends the job"
fail_case 3 2 'case "$1" in _r0t0*) exit 1 ;; esac; echo 51 > "$1"' \
  '^Error: system\(\) call to BooleanNet unsuccessful: python model\.sh _r0t0trace [0-9]+$' \
  "a simulator failure on rank 0 ends the waiting processes too"
fail_case 3 2 'case "$1" in _r1t0*) kill -9 $$ ;; esac; echo 51 > "$1"' \
  '^Error: system\(\) call to BooleanNet terminated abnormally: python model\.sh _r1t0trace [0-9]+$' \
  "a simulator killed on rank 1 names that worker's command with its seed"
fail_case 3 2 'case "$1" in _r1t0*) [ -e "$1.ran" ] && exit 0; : > "$1.ran" ;; esac; echo 51 > "$1"' \
  '^Error: simulator wrote no trace: python model\.sh _r1t0trace [0-9]+$' \
  "a model that writes its trace on rank 1 only once: the stale trace is not judged"
fail_case 1 2 'case "$1" in _r0t1*) echo 7 ;; *) echo 51 ;; esac > "$1"' \
  '^Error: unknown return code from trace checker - return code: 1792$' \
  "P = 1: a failure on thread 1 ends the job as well"

begin "a failure after a test has decided: its result line stays, no report"
# Worker r1t0 fails on its fifth sample (iteration 5); SPRT decided at 12
# (iteration 2), CHB would need 116.
tests "SPRT 0.5 100 0.1" "CHB 0.1 0.9"
model 'n=$(($(cat "$1.n" 2>/dev/null || echo 0) + 1)); echo $n > "$1.n"
case "$1:$n" in _r1t0trace:5) echo 0 ;; *) echo 51 ;; esac > "$1"'
mpi 3 2 tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out <<'OUT'
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
OUT
expect_own_err '^Error: unknown return code from trace checker - return code: 0$'

begin "processes with different thread counts are refused before any sample"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
STUB_LOG=$CASE/log run "${MPIRUN[@]}" \
  -np 1 -x OMP_NUM_THREADS=2 -x PATH -x STUB_LOG "$SMCRUN_MPI" tests.txt model.sh ./chk prop trace : \
  -np 2 -x OMP_NUM_THREADS=3 -x PATH -x STUB_LOG "$SMCRUN_MPI" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_own_err '^Error: every process must have the same maximum number of threads: rank 0 has 2, rank 1 has 3$'
[ ! -e log ] || e2e_mismatch "no tool may run"

begin "a team smaller than T on rank 2 only: cannot use maximum number of threads"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
run "${MPIRUN[@]}" \
  -np 2 -x OMP_NUM_THREADS=4 -x PATH "$SMCRUN_MPI" tests.txt model.sh ./chk prop trace : \
  -np 1 -x OMP_NUM_THREADS=4 -x OMP_THREAD_LIMIT=2 -x PATH "$SMCRUN_MPI" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_own_err '^Error: cannot use maximum number of threads$'

# --- The ends of a job: whatever ends it, no tool of any rank outlives
# mpirun. Every worker's tool hangs (or all but the one that fails), each
# in a process group of its own on its rank; they are counted before the
# end, so that the count is known to see every rank's tools, and after.
# A rank that a signal stops ends quietly: the job's own cause reports.
# Each row: how the job ends, and the one line of the program's own that
# standard error holds (none: empty).
while IFS='|' read -r how error <&3; do
  begin "P = 3, T = 2: $how leaves no tool of any rank running"
  tests "SPRT 0.5 100 0.1"
  mkfifo go
  # Each hanging model signals once its sleep runs (the background child has
  # become sleep, not still a copy of the shell), so the count below finds
  # every one, however slowly the machine starts them.
  hang='sleep 300 & until read -r c < /proc/$!/comm && [ "$c" = sleep ]; do :; done; echo > started; wait'
  if [ "$how" = "a failing simulator on rank 1" ]; then
    model 'case "$1" in _r1t0*) read _ < go; exit 1 ;; esac; '"$hang"
    hanging=5
  else
    model "$hang"
    hanging=6
  fi
  signal_file
  mpi_group 3 2
  for i in $(seq "$hanging"); do await_signal 30; done
  running=$(count_processes 'sleep 300')
  [ "$running" = "$hanging" ] || e2e_mismatch "$running tools running before the end, expected $hanging"
  case $how in
    "a failing simulator on rank 1") echo > go ;;
    "Ctrl-C to mpirun") kill -INT -- -"$GROUP" ;;
    "SIGTERM to mpirun") kill -TERM "$GROUP" ;;
  esac
  await_end 30
  [ "$RC" != 0 ] && [ "$RC" != hung ] || e2e_mismatch "mpirun ended with $RC"
  running=$(count_processes 'sleep 300|model\.sh')
  [ "$running" = 0 ] || e2e_mismatch "$running tools still running after mpirun returned"
  expect_no_leftovers
  expect_out < /dev/null
  own_err
  if [ "$error" = none ]; then
    [ ! -s err.own ] || { e2e_mismatch "no line of the program's own expected"; cat err.own; }
  else
    expect_own_err "$error"
  fi
done 3<<'ROWS'
a failing simulator on rank 1|^Error: system\(\) call to BooleanNet unsuccessful: python model\.sh _r1t0trace [0-9]+$
Ctrl-C to mpirun|none
SIGTERM to mpirun|none
ROWS

# --- Free-running workers: outcomes follow from the seeds alone; one
# worker of rank 1 far slower than the rest, or times that vary from
# sample to sample, change no line of the output.
begin "the schedule of the samples changes no decision, on any rank"
tests "SPRT 0.6 100 0.05" "CHB 0.1 0.9"
scheduled_model _r1t0
for schedule in even skewed uneven; do
  SCHEDULE=$schedule SMC_SEED=7 mpi 2 2 tests.txt model.sh ./chk prop trace
  expect_rc 0
  grep -v '^Elapsed' out.txt > "out.$schedule"
done
expect_same_for_every_schedule

# --- Seeds: drawn on rank 0 from the run's base seed, SMC_SEED when set.
begin "the same SMC_SEED draws the same seeds, on every rank"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
for r in 1 2; do
  SMC_SEED=4242 STUB_LOG=$CASE/log$r mpi 3 2 tests.txt model.sh ./chk prop trace
  expect_rc 0
  # The counted samples: the first two of each worker.
  for w in r0t0 r0t1 r1t0 r1t1 r2t0 r2t1; do grep " _${w}trace " "log$r" | head -n 2; done |
    awk '{print $3, $4}' > "seeds$r"
done
[ "$(wc -l < seeds1)" = 12 ] || e2e_mismatch "12 simulator runs expected"
cmp -s seeds1 seeds2 || e2e_mismatch "the two runs drew different seeds"

begin "two jobs started together draw different seeds"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
for r in 1 2; do
  OMP_NUM_THREADS=2 STUB_LOG=$CASE/log$r "${MPIRUN[@]}" \
    -np 3 -x OMP_NUM_THREADS -x PATH -x STUB_LOG "$SMCRUN_MPI" tests.txt model.sh ./chk prop "t$r" \
    > "out$r.txt" 2>&1 &
done
wait
for r in 1 2; do awk '{print $4}' "log$r" | sort > "seeds$r"; done
[ "$(wc -l < seeds1)" -ge 12 ] && [ "$(wc -l < seeds2)" -ge 12 ] || e2e_mismatch "12 runs each expected"
[ -z "$(comm -12 seeds1 seeds2)" ] || e2e_mismatch "the two jobs share seeds"

begin "an SMC_SEED that is no whole number in range: one line from rank 0"
tests "SPRT 0.5 100 0.1"
STUB_LOG=$CASE/log SMC_SEED=4294967296 mpi 3 2 tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_own_err '^Error: SMC_SEED is not a whole number from 0 to 4294967295: 4294967296$'
[ ! -e log ] || e2e_mismatch "no tool may run"

# A trace that names an input is refused before any sample, by the rank
# whose worker would write it: rank 0 for its own, rank 2 for the name of
# its thread 1 (_r2t1 in front of the trace's file name).
for r in 0 2; do
  begin "a worker's trace that is the property: refused by rank $r before any tool runs"
  tests "SPRT 0.5 100 0.1"
  printf 'F<=1 A\n' > "_r${r}t1prop"
  STUB_LOG=$CASE/log mpi 3 2 tests.txt model.sh ./chk "_r${r}t1prop" prop
  expect_rc 1
  expect_out < /dev/null
  expect_own_err "^Error: trace file is also the property file: _r${r}t1prop\$"
  [ ! -e log ] || e2e_mismatch "no tool may run"
  [ "$(cat "_r${r}t1prop")" = 'F<=1 A' ] || e2e_mismatch "the property must stay"
done

finish
