#!/usr/bin/env bash
# smc_mpi check under mpirun with one and with three processes: the same
# decisions and counts as smc check for the same seed, whatever the number
# of processes and threads; one error line (from process 0 alone) and the
# exit statuses of smc check. Skipped (status 77) where smc_mpi was not
# built or mpirun is missing.
source "$(dirname "$0")/lib.sh"
mpi_required SMC_MPI
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}"
EX=$SMC_SOURCE_DIR/examples

mpi() {
  local np=$1
  shift
  run "${MPIRUN[@]}" -np "$np" "$SMC_MPI" "$@"
}
mask_report() { grep -v -E '^(CPU time|Wall time|Threads|Processes|Threads per process): '; }

begin "one seed: the output of smc check for 1 and 3 processes of 1, 2 and 5 threads"
cat > tests.txt <<'T'
SPRT 0.9 100 0.01
BFTI 0.9 1000 1 1 0.01
Lai 0.92 0.000001
CHB 0.005 0.99
BEST 0.01 0.95 1 1
T
run "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -f tests.txt --seed 77 --threads 4
expect_rc 0
mask_report < out.txt > reference
for np in 1 3; do
  for t in 1 2 5; do
    mpi $np check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -f tests.txt --seed 77 --threads $t
    expect_rc 0
    expect_err < /dev/null
    mask_report < out.txt | diff -u reference - > diff.txt ||
      { e2e_mismatch "$np processes of $t threads differ from smc check"; cat diff.txt; }
    if [ $np = 3 ]; then
      grep -q -x "Processes: 3" out.txt && grep -q -x "Threads per process: $t" out.txt ||
        e2e_mismatch "the report must give the processes and threads"
    fi
  done
done

begin "--init and --fix: a mutant's run under 3 processes is that of smc check"
run "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -t 'CHB 0.05 0.95' --seed 5 \
  --fix Rb=0 --init 'CycD=1,p27=random'
expect_rc 0
mask_report < out.txt > reference
grep -q -x 'Fixed: Rb=0' reference && grep -q -x 'Initial: CycD=1, p27=random' reference ||
  e2e_mismatch "the report must list the conditions"
mpi 3 check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -t 'CHB 0.05 0.95' --seed 5 --threads 2 \
  --fix Rb=0 --init 'CycD=1,p27=random'
expect_rc 0
mask_report < out.txt | diff -u reference - || e2e_mismatch "the MPI mutant differs from smc check"

begin "a fresh seed is chosen once, by process 0, and repeats the run"
mpi 3 check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.01 0.99' -t 'Lai 0.5 0.0001' --threads 2
expect_rc 0
seed=$(sed -n 's/^Seed: //p' out.txt)
mask_report < out.txt > fresh
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.01 0.99' -t 'Lai 0.5 0.0001' --seed "$seed"
mask_report < out.txt | diff -u fresh - || e2e_mismatch "--seed $seed does not repeat the MPI run"

begin "a bad model: one line from process 0 alone, status 1"
printf 'A = True\nA* = Q\n@steps 3\n' > bad.bn
mpi 3 check bad.bn -e 'F<=3 A' -t 'CHB 0.1 0.9'
expect_rc 1
expect_out < /dev/null
mpi_own_err | diff -u - <(echo "smc: bad.bn:2: rule for 'A' reads 'Q', which has no initial value") ||
  e2e_mismatch "one error line expected"

begin "a bad option: CLI11's line from process 0 alone, status 1; --version once"
mpi 3 check "$EX/tiny.bn" -e 'F<=3 A' -t 'CHB 0.1 0.9' --threads 0
expect_rc 1
expect_out < /dev/null
mpi_own_err | diff -u - <(echo "smc_mpi: --threads: Value 0 not in range 1 to 4096") ||
  e2e_mismatch "one error line expected"
mpi 2 check --version
expect_rc 0
expect_line '^smc_mpi [0-9]+\.[0-9]+\.[0-9]+$'
[ "$(wc -l < out.txt)" = 1 ] || e2e_mismatch "one version line expected"

begin "bound to one core each, every process draws on one thread by default"
# Two ranks where this script may run on two CPUs, else one: each rank's
# affinity mask is then its one core.
np=2
[ "$(nproc)" -ge 2 ] || np=1
run mpirun --allow-run-as-root --bind-to core -np $np "$SMC_MPI" check "$EX/tiny.bn" \
  "$EX/tiny-half.bltl" -t 'CHB 0.1 0.9' --seed 1
expect_rc 0
if [ $np = 1 ]; then
  expect_line '^Threads: 1$'
else
  expect_line '^Processes: 2$'
  expect_line '^Threads per process: 1$'
fi
# Unbound, a rank may run on every CPU of the mask.
mpi 2 check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.1 0.9' --seed 1
expect_line "^Threads per process: $(nproc)\$"

begin "--max-samples on three processes: the undecided line and status 3"
mpi 3 check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.001 0.99' --max-samples 5000 --seed 4
expect_rc 3
x=$(sed -n 's/^Successes: //p' out.txt)
expect_line "^CHB 0.001 0.99: undecided, successes = $x, samples = 5000\$"
expect_line '^Samples: 5000$'
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.001 0.99' --max-samples 5000 --seed 4
expect_line "^Successes: $x\$"

finish
