#!/usr/bin/env bash
# The parallel sampling loop, through the real smcrun_par with the thread
# count fixed by OMP_NUM_THREADS.
source "$(dirname "$0")/lib.sh"
: "${SMCRUN_PAR:?}"

begin "usage text ends with the OpenMP line and an empty line"
OMP_NUM_THREADS=3 run "$SMCRUN_PAR" a b c
expect_rc 1
"$SMCRUN" > usage.txt
printf 'Compiled for OpenMP. Maximum number of threads: 3\n\n' >> usage.txt
sed 's/^Usage: smcrun /Usage: smcrun_par /' usage.txt | expect_out

# The usage output of smcrun_par with three threads.
par_usage() {
  "$SMCRUN" | sed 's/^Usage: smcrun /Usage: smcrun_par /'
  printf 'Compiled for OpenMP. Maximum number of threads: 3\n\n'
}

begin "--help: the usage text with the OpenMP lines, then where to read more, status 0"
OMP_NUM_THREADS=3 run "$SMCRUN_PAR" --help
expect_rc 0
{ par_usage
  echo 'More in the manual pages smcrun(1) and smcrun_par(1): see man smcrun.'; } | expect_out
expect_err < /dev/null

begin "--version: the program name and the version smcrun reports, status 0"
run "$SMCRUN_PAR" --version
expect_rc 0
"$SMCRUN" --version | sed 's/^smcrun /smcrun_par /' | expect_out
expect_err < /dev/null
expect_line '^smcrun_par [0-9]+\.[0-9]+\.[0-9]+$'

begin "--help with another argument: the usage text, status 1"
OMP_NUM_THREADS=3 run "$SMCRUN_PAR" --help extra
expect_rc 1
par_usage | expect_out

begin "T = 1: samples one by one, per-thread trace, seed argument, report"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
OMP_NUM_THREADS=1 STUB_LOG=$CASE/log run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<'OUT'
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
Number of processors: <p>
Number of threads: 1
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null
# The thread may have drawn up to its window (32 samples) past the 12th,
# uncounted.
[ "$(grep -c -E '^python model\.sh _0trace [0-9]+$' log)" -ge 12 ] || e2e_mismatch "12 calls with _0trace and a seed expected"
[ "$(sort -u log | wc -l)" = "$(wc -l < log)" ] || e2e_mismatch "every sample must get a fresh seed"
[ -e _0trace ] && [ ! -e trace ] || e2e_mismatch "the trace must be _0trace"
expect_line "^Number of processors: $(nproc)$"

begin "T = 4: the tests see only multiples of 4, and the whole deciding iteration counts"
# CHB 0.1 0.9 needs 116 samples (a multiple of 4); CHB 0.1 0.95 needs 150,
# reached at 152; SPRT accepts at 12 exactly.
tests "CHB 0.1 0.95" "SPRT 0.5 100 0.1" "CHB 0.1 0.9"
model 'echo 51 > "$1"'
OMP_NUM_THREADS=4 STUB_LOG=$CASE/log run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<'OUT'
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
CHB 0.1 0.9: estimate = 1, successes = 116, samples = 116, C-H bound = 116
CHB 0.1 0.95: estimate = 1, successes = 152, samples = 152, C-H bound = 150
Number of processors: <p>
Number of threads: 4
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
# The threads run freely: each one's first 38 samples are the counted ones,
# and it may have drawn up to the window (32 samples) beyond them.
for t in 0 1 2 3; do
  drawn=$(grep -c -E "^python model\\.sh _${t}trace [0-9]+\$" log)
  [ "$drawn" -ge 38 ] && [ "$drawn" -le 70 ] || e2e_mismatch "thread $t must draw 38 to 70 samples, drew $drawn"
done
[ "$(awk '{print $4}' log | sort -u | wc -l)" = "$(wc -l < log)" ] || e2e_mismatch "seeds must differ from sample to sample"

begin "T = 4: x grows by the successes of all four threads"
# Threads 0 and 1 succeed, 2 and 3 fail: x = n / 2 at every call, so
# CHB 0.1 0.9 decides at 116 with the estimate one half.
tests "CHB 0.1 0.9"
model 'case "$1" in _0*|_1*) echo 51 ;; *) echo 52 ;; esac > "$1"'
OMP_NUM_THREADS=4 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_line '^CHB 0\.1 0\.9: estimate = 0\.5, successes = 58, samples = 116, C-H bound = 116$'

begin "a trace with a folder part keeps the folder: out/_0trace.txt"
mkdir out
tests "SPRT 0.5 100 0.1"
model 'echo 52 > "$1"'
OMP_NUM_THREADS=2 STUB_LOG=$CASE/log run "$SMCRUN_PAR" tests.txt model.sh ./chk prop out/trace.txt
expect_rc 0
expect_line '^SPRT 0\.5 100 0\.1: Reject Null hypothesis, successes = 0, samples = 12$'
[ -e out/_0trace.txt ] && [ -e out/_1trace.txt ] || e2e_mismatch "per-thread traces in out/ expected"
expect_line '^python model\.sh out/_1trace\.txt [0-9]+$' log

begin "the quoting of odd names applies to per-thread names too"
mkdir 'my dir'
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
cp model.sh 'my model.sh'
OMP_NUM_THREADS=2 run "$SMCRUN_PAR" tests.txt 'my model.sh' ./chk prop 'my dir/t;x'
expect_rc 0
[ -e 'my dir/_0t;x' ] && [ -e 'my dir/_1t;x' ] || e2e_mismatch "traces with odd names expected"

begin "a checker failure in one thread only ends the run, with no report"
tests "SPRT 0.5 100 0.1"
model 'case "$1" in _2*) echo 0 ;; *) echo 51 ;; esac > "$1"'
OMP_NUM_THREADS=4 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Error: unknown return code from trace checker - return code: 0
ERR

begin "a checker killed by a signal in one thread names that thread's command"
tests "SPRT 0.5 100 0.1"
printf '#!/bin/sh\ncase "$2" in _3*) kill -9 $$ ;; esac\nexit 51\n' > chk
model ': > "$1"'
OMP_NUM_THREADS=4 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Error: system() call to trace checker terminated abnormally: ./chk prop _3trace
ERR

begin "a simulator failure in one thread shows its command with the seed"
tests "SPRT 0.5 100 0.1"
model 'case "$1" in _1*) exit 1 ;; esac; echo 51 > "$1"'
OMP_NUM_THREADS=4 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_line '^Error: system\(\) call to BooleanNet unsuccessful: python model\.sh _1trace [0-9]+$' err.txt
[ "$(wc -l < err.txt)" = 1 ] || e2e_mismatch "one error line expected"

begin "a simulator killed by a signal"
tests "SPRT 0.5 100 0.1"
model 'case "$1" in _0*) kill -9 $$ ;; esac; echo 51 > "$1"'
OMP_NUM_THREADS=3 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_line '^Error: system\(\) call to BooleanNet terminated abnormally: python model\.sh _0trace [0-9]+$' err.txt

begin "every thread failing at once still gives one error line"
tests "SPRT 0.5 100 0.1"
model 'echo 7 > "$1"'
OMP_NUM_THREADS=8 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_err <<'ERR'
Error: unknown return code from trace checker - return code: 1792
ERR

# A failure of a thread that has run ahead: thread 1 fails at once in its
# eighth sample (iteration 7) while thread 0 takes its time. The failure
# ends the run only when the tests come to iteration 7, after the decisions
# of the iterations before; a run that has decided by then never reports it.
# Each row: the tests, the status, the whole standard output.
while IFS='|' read -r lines rc expected <&3; do
  begin "a thread that fails ahead of the others: $lines"
  IFS=';' read -r -a list <<< "$lines"
  tests "${list[@]}"
  model 'case $1 in
  _0*) sleep 0.03 ;;
  _1*) echo >> ones; [ "$(wc -l < ones)" = 8 ] && exit 1 ;;
esac
echo 51 > "$1"'
  OMP_NUM_THREADS=2 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
  expect_rc "$rc"
  printf '%b' "$expected" | expect_out
  if [ "$rc" = 1 ]; then
    expect_line '^Error: system\(\) call to BooleanNet unsuccessful: python model\.sh _1trace [0-9]+$' err.txt
  else
    expect_err < /dev/null
  fi
done 3<<'ROWS'
SPRT 0.5 100 0.1|0|SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12\nNumber of processors: <p>\nNumber of threads: 2\nElapsed cpu time: <t>\nElapsed wall time: <t>\n
SPRT 0.5 100 0.1;SPRT 0.5 1000 0.1|1|SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12\n
ROWS

begin "a team smaller than T: cannot use maximum number of threads"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
OMP_NUM_THREADS=4 OMP_THREAD_LIMIT=2 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Error: cannot use maximum number of threads
ERR

begin "a test that decides earlier is left alone while the others go on"
tests "SPRT 0.5 100 0.1" "SPRT 0.5 1000 0.1"
model 'echo 51 > "$1"'
OMP_NUM_THREADS=4 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 0
# ln 1000 / ln 1.5 = 17.04: the second test accepts at 18, reported at 20.
expect_out <<'OUT'
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
SPRT 0.5 1000 0.1: Accept Null hypothesis, successes = 20, samples = 20
Number of processors: <p>
Number of threads: 4
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT

# --- Seeds. Every run starts from its base seed x (srand(x), then
# rand() + 1 per thread; for x = 0, which srand takes as 1, srand(1) with its
# first value dropped): SMC_SEED when set, otherwise the clock mixed with
# the process id, so that runs started in the same second differ.
begin "two runs started together draw different seeds"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
for r in 1 2; do
  OMP_NUM_THREADS=4 STUB_LOG=$CASE/log$r "$SMCRUN_PAR" tests.txt model.sh ./chk prop "t$r" \
    > "out$r.txt" 2>&1 &
done
wait
for r in 1 2; do awk '{print $4}' "log$r" | sort > "seeds$r"; done
[ "$(wc -l < seeds1)" -ge 12 ] && [ "$(wc -l < seeds2)" -ge 12 ] || e2e_mismatch "12 runs each expected"
[ -z "$(comm -12 seeds1 seeds2)" ] || e2e_mismatch "the two runs share seeds"

begin "two runs with the same SMC_SEED draw the same seeds; another SMC_SEED others"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
for seed in 0 0 4294967295 1; do
  SMC_SEED=$seed OMP_NUM_THREADS=4 STUB_LOG=$CASE/log run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
  expect_rc 0
  # The counted samples: the first three of each thread (the threads may
  # have drawn more, which the run ended uncounted).
  for t in 0 1 2 3; do grep " _${t}trace " log | head -n 3; done |
    awk '{print $3, $4}' > "seeds$seed.$(ls seeds$seed.* 2> /dev/null | wc -l)"
  rm log
done
[ "$(wc -l < seeds0.0)" = 12 ] || e2e_mismatch "12 simulator runs expected"
cmp -s seeds0.0 seeds0.1 || e2e_mismatch "SMC_SEED=0 twice drew different seeds"
! cmp -s seeds0.0 seeds4294967295.0 || e2e_mismatch "SMC_SEED=0 and 4294967295 drew the same seeds"
# The C library takes srand(0) as srand(1): the driver must not.
! cmp -s seeds0.0 seeds1.0 || e2e_mismatch "SMC_SEED=0 and 1 drew the same seeds"

# --- Free-running threads. The outcome of each sample follows from its
# seed alone; only the schedule changes: every sample alike (the threads
# stay in step), one thread far slower than the rest, or times that vary
# from sample to sample. Each iteration is still the k-th sample of every
# thread, so the output is the same line for line.
begin "the schedule of the samples changes no decision"
tests "SPRT 0.6 100 0.05" "BFT 0.5 1000 1 1" "CHB 0.1 0.9" "BEST 0.1 0.95 1 1"
scheduled_model _0
for schedule in even skewed uneven; do
  SCHEDULE=$schedule SMC_SEED=7 OMP_NUM_THREADS=4 run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
  expect_rc 0
  grep -v '^Elapsed' out.txt > "out.$schedule"
done
expect_same_for_every_schedule

begin "no test in the file: no thread starts"
printf '# nothing\n' > tests.txt
OMP_NUM_THREADS=4 STUB_LOG=$CASE/log run "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<'OUT'
No test requested - exiting ...
OUT
[ ! -e log ] || e2e_mismatch "no tool may run"

finish
