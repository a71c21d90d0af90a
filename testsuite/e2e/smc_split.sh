#!/usr/bin/env bash
# smc check's SPLIT tests (importance splitting): the result line and the
# report's simulated steps, JSON Lines, the same output for any thread
# count, SPLIT beside other tests (which keep their results), the refusals
# of the line, of the property's form and of --score, the cap on
# repetitions (exit status 3), and the driver programs, which do not know
# SPLIT and still call it an unknown test.
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}"
EX=$SMC_SOURCE_DIR/examples
mask_report() { grep -v -E '^(CPU time|Wall time|Threads|Processes|Threads per process): '; }
# A rare-ish event of the tiny model: A switched off by noise after C came on.
RARE=(check "$EX/tiny.bn" -e 'F<=10 (C & !A)' --noise 0.001)
NUM='[0-9.e+-]+'

begin "the result line, the simulated steps, and the same output on 1 and 4 threads"
run "$SMC" "${RARE[@]}" -t 'SPLIT 0.2 0.95' --seed 3 --threads 1
expect_rc 0
expect_err < /dev/null
expect_line "^SPLIT 0\.2 0\.95: estimate = $NUM, interval = \[$NUM, $NUM\], levels = [0-9]+, runs = [0-9]+$"
expect_line '^Simulated steps: [1-9][0-9]*$'
expect_line '^Runs: [1-9][0-9]*$'
grep -q -E '^(Samples|Successes):' out.txt && e2e_mismatch "SPLIT alone draws no samples: no Samples/Successes lines"
awk '/^SPLIT/ { split($0, f, "runs = "); runs = f[2] } /^Runs: / { if ($2 != runs) exit 1 }' out.txt ||
  e2e_mismatch "the report's runs must be the result line's"
mask_report < out.txt > one
awk -F'[][,= ]+' '/^SPLIT/ { if (!($7 <= $5 && $5 <= $8 && $5 > 0.005 && $5 < 0.02)) exit 1 }' one ||
  e2e_mismatch "the estimate must lie in its interval, near 0.0094"
run "$SMC" "${RARE[@]}" -t 'SPLIT 0.2 0.95' --seed 3 --threads 4
mask_report < out.txt | diff -u one - > diff.txt || { e2e_mismatch "4 threads differ"; cat diff.txt; }
run "$SMC" "${RARE[@]}" -t 'SPLIT 0.2 0.95' --seed 4 --threads 4
mask_report < out.txt | cmp -s one - && e2e_mismatch "another seed must give another run"

begin "JSON Lines: a split record and simulated_steps in the report"
run "$SMC" "${RARE[@]}" -t 'split 0.2 0.95' --seed 3 --json
expect_rc 0
expect_line '^\{"record":"split","label":"split 0\.2 0\.95","keyword":"SPLIT","parameters":\{"r":0\.2,"c":0\.95\},"verdict":"estimate","estimate":[0-9.e-]+,"interval":\[[0-9.e-]+,[0-9.e-]+\],"interval_kind":"asymptotic","levels":[0-9]+,"runs":[0-9]+,"simulated_steps":[0-9]+\}$'
expect_line '"simulated_steps":[1-9][0-9]*,?.*\}$'
[ "$(grep -c '"record":"report"' out.txt)" = 1 ] || e2e_mismatch "one report"
expect_line '^\{"record":"report",.*"runs":[1-9][0-9]*,"simulated_steps":[1-9]'

begin "SPLIT beside other tests: theirs unchanged, one after the other"
run "$SMC" "${RARE[@]}" -t 'CHB 0.02 0.95' --seed 9
grep -E '^CHB' out.txt > alone
printf 'CHB 0.02 0.95\nSPLIT 0.2 0.95\nSPLIT 0.5 0.9\n' > tests.txt
run "$SMC" "${RARE[@]}" -f tests.txt --seed 9
expect_rc 0
grep -E '^CHB' out.txt | diff -u alone - > diff.txt || { e2e_mismatch "CHB changed"; cat diff.txt; }
[ "$(grep -c '^SPLIT' out.txt)" = 2 ] || e2e_mismatch "two SPLIT lines"
expect_line '^SPLIT 0\.5 0\.9: estimate = '
expect_line '^Samples: [1-9]'
expect_line '^Simulated steps: [1-9]'
grep -q '^Runs:' out.txt && e2e_mismatch "beside sampled tests the report keeps its samples"

begin "the cap on repetitions: undecided, exit status 3"
run "$SMC" "${RARE[@]}" -t 'SPLIT 0.05 0.95' --seed 3 --max-samples 40
expect_rc 3
expect_err < /dev/null
expect_line "^SPLIT 0\.05 0\.95: undecided, estimate = $NUM, levels = [0-9]+, runs = 40$"
# An event that never happens: the pilot finds nothing and grows to the cap.
run "$SMC" check "$EX/tiny.bn" -e 'F<=10 (C & !A)' -t 'SPLIT 0.2 0.95' --seed 1 --max-samples 75
expect_rc 3
expect_line '^SPLIT 0\.2 0\.95: undecided, estimate = 0, levels = 1, runs = 75$'

begin "refusals: the line, the property's form, --score"
while IFS='|' read -r why expected args <&3; do
  eval "set -- $args"
  run "$SMC" check "$EX/tiny.bn" "$@"
  [ "$RC" = 1 ] || e2e_mismatch "$why: exit status $RC"
  printf 'smc: %s\n' "$expected" | diff -u - err.txt > diff.txt || { e2e_mismatch "$why"; cat diff.txt; }
  [ -s out.txt ] && e2e_mismatch "$why: output written"
done 3<<'CASES'
r out of range|-t: SPLIT 1.5 0.9 : must have 0 < r < 1|-e 'F<=10 C' -t 'SPLIT 1.5 0.9'
a missing c|-t: SPLIT 0.2: missing the confidence c|-e 'F<=10 C' -t 'SPLIT 0.2'
G is no reachability|SPLIT takes a property of the form F<=b phi, F[a,b] phi or phi U<=b psi, where phi and psi are state formulas (no temporal operators)|-e 'G<=10 C' -t 'SPLIT 0.2 0.9'
nested temporal operators|SPLIT takes a property of the form F<=b phi, F[a,b] phi or phi U<=b psi, where phi and psi are state formulas (no temporal operators)|-e 'F<=8 (B & F<=2 C)' -t 'SPLIT 0.2 0.9'
--score over an unknown node|--score: col 5: unknown variable 'Z': the trace has no such column|-e 'F<=10 C' -t 'SPLIT 0.2 0.9' --score 'A + Z'
--score without SPLIT|--score: only SPLIT tests use an importance function, and there is none|-e 'F<=10 C' -t 'CHB 0.1 0.9' --score A
--particles without SPLIT|--particles: only SPLIT tests use particles, and there is none|-e 'F<=10 C' -t 'CHB 0.1 0.9' --particles 50
--particles out of range|--particles: Value 1 not in range 2 to 100000|-e 'F<=10 C' -t 'SPLIT 0.2 0.9' --particles 1
CASES
printf 'CHB 0.1 0.9\nSPLIT 0.2 2\n' > tests.txt
run "$SMC" check "$EX/tiny.bn" -e 'F<=10 C' -f tests.txt
expect_rc 1
printf 'smc: tests.txt:2: SPLIT 0.2 2 : must have 0 < c < 1\n' | expect_err

begin "--score and --particles: a given importance function, another N"
run "$SMC" "${RARE[@]}" -t 'SPLIT 0.2 0.95' --seed 3
grep '^SPLIT' out.txt > default
for option in "--score=2 * C - A" "--particles=400"; do
  run "$SMC" "${RARE[@]}" -t 'SPLIT 0.2 0.95' --seed 3 "$option"
  expect_rc 0
  expect_line "^SPLIT 0\.2 0\.95: estimate = $NUM, interval"
  grep '^SPLIT' out.txt | cmp -s default - && e2e_mismatch "$option must change the run"
done

begin "the driver programs do not know SPLIT: Test unknown, as before"
tests "SPLIT 0.2 0.95"
for program in "$SMCRUN" ${SMCRUN_PAR:+"$SMCRUN_PAR"}; do
  STUB_LOG=$CASE/log run "$program" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_err <<'ERR'
Test unknown: SPLIT 0.2 0.95
ERR
done
[ ! -e log ] || e2e_mismatch "the simulator ran"

finish
