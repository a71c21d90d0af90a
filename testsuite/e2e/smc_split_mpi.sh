#!/usr/bin/env bash
# SPLIT under smc_mpi check with one and three processes: the output of
# smc check for the same seed, at the cap too; and smcrun_mpi, which does
# not know SPLIT, still calls it an unknown test. Skipped (status 77) where
# smc_mpi was not built or mpirun is missing.
source "$(dirname "$0")/lib.sh"
mpi_required SMC_MPI
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}"
EX=$SMC_SOURCE_DIR/examples
mpi() {
  local np=$1
  shift
  run "${MPIRUN[@]}" -np "$np" "$@"
}
mask_report() { grep -v -E '^(CPU time|Wall time|Threads|Processes|Threads per process): '; }
RARE=(check "$EX/tiny.bn" -e 'F<=10 (C & !A)' --noise 0.001)

for cap in "" 45; do
  begin "1 and 3 processes give smc check's output${cap:+ (at a cap of $cap repetitions)}"
  status=0
  [ -z "$cap" ] || status=3
  printf 'CHB 0.05 0.9\nSPLIT 0.2 0.95\n' > tests.txt
  run "$SMC" "${RARE[@]}" -f tests.txt --seed 21 --threads 2 ${cap:+--max-samples $cap}
  expect_rc $status
  expect_line '^SPLIT 0\.2 0\.95: '
  mask_report < out.txt > reference
  # At the cap, 3 processes only: the launches are the script's cost.
  for np in $([ -z "$cap" ] && echo 1) 3; do
    mpi $np "$SMC_MPI" "${RARE[@]}" -f tests.txt --seed 21 --threads 2 ${cap:+--max-samples $cap}
    expect_rc $status
    mask_report < out.txt | diff -u reference - > diff.txt ||
      { e2e_mismatch "$np processes differ from smc check"; cat diff.txt; }
  done
done

if [ -n "${SMCRUN_MPI:-}" ]; then
  begin "smcrun_mpi: Test unknown, as before"
  tests "SPLIT 0.2 0.95"
  STUB_LOG=$CASE/log mpi 2 -x PATH "$SMCRUN_MPI" tests.txt model.sh ./chk prop trace
  [ "$RC" = 1 ] || e2e_mismatch "exit status $RC, expected 1"
  expect_out < /dev/null
  mpi_own_err | diff -u - <(echo 'Test unknown: SPLIT 0.2 0.95') > diff.txt ||
    { e2e_mismatch "one Test unknown line, from one process"; cat diff.txt; }
  [ ! -e log ] || e2e_mismatch "the simulator ran"
fi

finish
