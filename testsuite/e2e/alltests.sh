#!/usr/bin/env bash
# Six of the eight tests (SPRT, BFT, BFTI, Lai, CHB, BEST) in one file,
# through the real program: each of their keywords is served, each result
# line appears as its test decides (in file order among tests deciding on
# the same sample), the run ends with the report; and the refusals and the
# unset C-H bound that only the estimators have. The other two, WALD and
# CS, go through every sampling program in sequential.sh.
#
# The cases take the program as an argument and compare its output before
# the report; report_lines gives the report the program is expected to end
# with, so the same cases can be run against another sampling program.
source "$(dirname "$0")/lib.sh"

# The report of smcrun.
report_serial() {
  printf '%s\n' 'Elapsed cpu time: <t>' 'Elapsed wall time: <t>'
}

# Those six tests, with mixed case, written forms and trailing words that
# the labels drop.
all_six() {
  tests "SPRT 0.5 100 0.1" \
        "bft 0.50 100 1 1" \
        "Lai 0.5 0.001 ignored" \
        "CHB 0.100 0.90" \
        "BEST 0.1 0.9 1 1" \
        "BFTI 0.5 100 1 1 0.1"
}

# all_cases PROGRAM REPORT-FUNCTION
all_cases() {
  local program=$1 report=$2

  begin "$program: every sample a success: six decisions, then the report"
  all_six
  model 'echo 51 > "$1"'
  run "$program" tests.txt model.sh ./chk prop trace
  expect_rc 0
  { cat <<'OUT'; $report; } | expect_out
BFTI 0.5 100 1 1 0.1: Accept Null hypothesis, successes = 5, samples = 5
bft 0.5 100 1 1: Accept Null hypothesis, successes = 6, samples = 6
Lai 0.5 0.001: Accept Null hypothesis, successes = 6, samples = 6
BEST 0.1 0.9 1 1: estimate = 0.916667, successes = 10, samples = 10
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
CHB 0.1 0.9: estimate = 1, successes = 116, samples = 116, C-H bound = 116
OUT
  expect_err < /dev/null

  begin "$program: every sample a failure: the rejections come in another order"
  all_six
  model 'echo 52 > "$1"'
  run "$program" tests.txt model.sh ./chk prop trace
  expect_rc 0
  { cat <<'OUT'; $report; } | expect_out
BFTI 0.5 100 1 1 0.1: Reject Null hypothesis, successes = 0, samples = 4
bft 0.5 100 1 1: Reject Null hypothesis, successes = 0, samples = 6
Lai 0.5 0.001: Reject Null hypothesis, successes = 0, samples = 6
BEST 0.1 0.9 1 1: estimate = 0.0833333, successes = 0, samples = 10
SPRT 0.5 100 0.1: Reject Null hypothesis, successes = 0, samples = 12
CHB 0.1 0.9: estimate = 0, successes = 0, samples = 116, C-H bound = 116
OUT
  expect_err < /dev/null

  begin "$program: a bad line after good ones stops the run before any sample"
  tests "CHB 0.1 0.9" "BEST 0.1 1 1 1"
  STUB_LOG=$CASE/log run "$program" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_err <<'ERR'
BEST 0.1 1 1 1 : must have c < 1
ERR
  [ ! -e log ] || e2e_mismatch "a tool ran"

  begin "$program: a bound beyond 2^63 samples is refused"
  tests "CHB 3e-10 0.95"
  run "$program" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_err <<'ERR'
CHB 3e-10 0.95 : sample bound too large
ERR

  begin "$program: an unset C-H bound leaves the result line unfinished"
  tests "CHB 0.1 1e-17" "SPRT 0.5 100 0.1"
  model 'echo 51 > "$1"'
  run "$program" tests.txt model.sh ./chk prop trace
  expect_rc 1
  printf 'CHB 0.1 1e-17: estimate = 1, successes = 1, samples = 1' |
    cmp -s - out.txt || e2e_mismatch "standard output is not the unfinished line"
  expect_err <<'ERR'
N has not been set
ERR
}

all_cases "$SMCRUN" report_serial

# The parallel program with one thread sees the same counts, so the same
# tests decide at the same samples, in the same order.
report_parallel() {
  printf '%s\n' 'Number of processors: <p>' 'Number of threads: 1' 'Elapsed cpu time: <t>' 'Elapsed wall time: <t>'
}
OMP_NUM_THREADS=1 all_cases "$SMCRUN_PAR" report_parallel

finish
