#!/usr/bin/env bash
# The confidence sequence (CS) and Wald's test by error rates (WALD) through
# every sampling program: smcrun, smcrun_par with one and three threads and,
# when built, smcrun_mpi with one and three processes. Every sample a
# success (p = 1) or every one a failure (p = 0) makes the decisions
# deterministic: WALD 0.5 0.1 0.05 0.1 accepts after 6 successes and rejects
# after 8 failures (steps of ln 1.5 against ln 9.5 and ln(0.05/0.9)); CS
# 0.05 0.95 stops at n = 53, where the upper end of C_n after n failures,
# 1 - exp((ln B(1/2, n + 1/2) - ln pi - ln 20)/n), first falls to 0.1 or
# below (0.0995158). Counts in steps of 3 see n = 54 and 9 first, and the
# interval of CS is then that of C_54 (the earlier sets are wider). The
# JSON writer is not reachable from the programs; its fields are unit-tested.
source "$(dirname "$0")/lib.sh"

report_serial() { printf '%s\n' 'Elapsed cpu time: <t>' 'Elapsed wall time: <t>'; }
report_parallel() {
  printf '%s\n' 'Number of processors: <p>' "Number of threads: $1" 'Elapsed cpu time: <t>' \
    'Elapsed wall time: <t>'
}
report_mpi() {
  printf '%s\n' "Number of processes: $1" 'Number of threads: 1' 'Elapsed cpu time: <t>' \
    'Elapsed wall time: <t>'
}

# The four lines in mixed case, one with a trailing word that the label drops.
four_lines() {
  tests "CS 0.05 0.95" "wald 0.5 0.1 0.05 0.1" "cs 0.1 0.9 ignored" "WALD 0.9 0.05 0.01 0.05"
}

# Results by one sample per call (step 1) and by three (step 3), for p = 1
# and p = 0.
results() {
  case "$1 $2" in
  "1 51") cat <<'OUT' ;;
wald 0.5 0.1 0.05 0.1: Accept Null hypothesis, successes = 6, samples = 6
cs 0.1 0.9: estimate = 0.90168, successes = 20, samples = 20, interval = [0.803359, 1]
WALD 0.9 0.05 0.01 0.05: Accept Null hypothesis, successes = 27, samples = 27
CS 0.05 0.95: estimate = 0.950242, successes = 53, samples = 53, interval = [0.900484, 1]
OUT
  "1 52") cat <<'OUT' ;;
WALD 0.9 0.05 0.01 0.05: Reject Null hypothesis, successes = 0, samples = 5
wald 0.5 0.1 0.05 0.1: Reject Null hypothesis, successes = 0, samples = 8
cs 0.1 0.9: estimate = 0.0983204, successes = 0, samples = 20, interval = [0, 0.196641]
CS 0.05 0.95: estimate = 0.0497579, successes = 0, samples = 53, interval = [0, 0.0995158]
OUT
  "3 51") cat <<'OUT' ;;
wald 0.5 0.1 0.05 0.1: Accept Null hypothesis, successes = 6, samples = 6
cs 0.1 0.9: estimate = 0.905424, successes = 21, samples = 21, interval = [0.810848, 1]
WALD 0.9 0.05 0.01 0.05: Accept Null hypothesis, successes = 27, samples = 27
CS 0.05 0.95: estimate = 0.951039, successes = 54, samples = 54, interval = [0.902078, 1]
OUT
  "3 52") cat <<'OUT' ;;
WALD 0.9 0.05 0.01 0.05: Reject Null hypothesis, successes = 0, samples = 6
wald 0.5 0.1 0.05 0.1: Reject Null hypothesis, successes = 0, samples = 9
cs 0.1 0.9: estimate = 0.0945759, successes = 0, samples = 21, interval = [0, 0.189152]
CS 0.05 0.95: estimate = 0.0489608, successes = 0, samples = 54, interval = [0, 0.0979215]
OUT
  esac
}

# check NAME STEP REPORT PROGRAM-AND-ARGUMENTS...: both outcomes through
# one program.
check() {
  local name=$1 step=$2 report=$3
  shift 3
  for code in 51 52; do
    begin "$name: every sample $( [ $code = 51 ] && echo a success || echo a failure )"
    four_lines
    model "echo $code > \"\$1\""
    run "$@" tests.txt model.sh ./chk prop trace
    expect_rc 0
    { results "$step" "$code"; $report; } | expect_out
    expect_err < /dev/null
  done
}

check smcrun 1 report_serial "$SMCRUN"
OMP_NUM_THREADS=1 check "smcrun_par, 1 thread" 1 "report_parallel 1" "$SMCRUN_PAR"
OMP_NUM_THREADS=3 check "smcrun_par, 3 threads" 3 "report_parallel 3" "$SMCRUN_PAR"

if [ -n "${SMCRUN_MPI:-}" ] && command -v mpirun > /dev/null; then
  for np in 1 3; do
    OMP_NUM_THREADS=1 check "smcrun_mpi, $np processes" "$np" "report_mpi $np" \
      mpirun --allow-run-as-root --oversubscribe --bind-to none -np "$np" -x OMP_NUM_THREADS \
      -x PATH "$SMCRUN_MPI"
  done
else
  echo "smcrun_mpi not built or mpirun missing: its cases skipped"
fi

# The refusals, in the order of the checks, before any sample.
begin "bad CS and WALD lines are refused with the line and the reason"
for line in "CS 0.5 0.95|must have 0 < delta < 0.5" "cs 0.05 1|must have 0 < c < 1" \
  "WALD 0.5 0.05 0.5 0.1|must have 0 < alpha < 0.5" "WALD 0.5 0.05 0.05 0|must have 0 < beta < 0.5" \
  "WALD 0.95 0.1 0.05 0.05|indifference region borders 0 or 1"; do
  tests "SPRT 0.5 100 0.1" "${line%%|*}"
  STUB_LOG=$CASE/log run "$SMCRUN" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  printf '%s : %s\n' "${line%%|*}" "${line#*|}" | expect_err
  [ ! -e log ] || e2e_mismatch "a tool ran for ${line%%|*}"
done

finish
