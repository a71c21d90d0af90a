#!/usr/bin/env bash
# smc check against smcrun (the bundled simulator through Debian's python3,
# the bundled checker on its traces) on the tiny model, whose probabilities
# are known exactly: where every run gives the same outcome (probability 1
# or 0) both print the same result lines; where the probability is 1/2 both
# estimates lie within margins of 1/2 that fail by chance with probability
# below 1e-9. Skipped (status 77) without /usr/bin/python3.
source "$(dirname "$0")/lib.sh"
: "${SMC:?}" "${SMCRUN:?}" "${BLTLCHECK:?}" "${SMC_SOURCE_DIR:?}"
if [ ! -x /usr/bin/python3 ]; then
  echo "no /usr/bin/python3: skipped"
  exit 77
fi
ln -sf /usr/bin/python3 "$E2E_ROOT/bin/python"
EX=$SMC_SOURCE_DIR/examples

results() { grep -E ': (Accept|Reject) Null hypothesis|: estimate = ' "$1"; }

begin "probabilities 1 and 0: smc check prints smcrun's result lines, in smcrun's order"
for prop in tiny-one tiny-zero; do
  run "$SMCRUN" "$EX/tiny-certain.txt" "$EX/tiny.py" "$BLTLCHECK" "$EX/$prop.bltl" trace.csv
  expect_rc 0
  results out.txt > smcrun.txt
  run "$SMC" check "$EX/tiny.bn" "$EX/$prop.bltl" -f "$EX/tiny-certain.txt" --threads 3
  expect_rc 0
  results out.txt > smc.txt
  [ -s smc.txt ] && diff -u smcrun.txt smc.txt || e2e_mismatch "$prop: the result lines differ"
done

begin "probability 1/2: both estimates within their margins of 1/2, and of each other"
# Hoeffding's inequality bounds an estimate from N samples:
#   P(|p^ - p| >= m) <= 2 exp(-2 N m^2),
# so the margin m = sqrt(ln(2 / q) / (2 N)) is passed with probability
# below q. With q = 0.5e-9 for each run the two checks below fail by
# chance with probability below 1e-9 together, and so does the check
# that the estimates are within the sum of the margins of each other.
# (smcrun: N = 461, m = 0.155; smc check: N = 92104, m = 0.011.) Under
# valgrind or a sanitizer, where every start of the checker costs most of a
# second, smcrun takes CHB 0.15 0.9 (N = 52, m = 0.461): the same checks, on
# fewer samples.
smcrun_test='CHB 0.05 0.9' smcrun_n=461
! slow_build || smcrun_test='CHB 0.15 0.9' smcrun_n=52
estimate() { sed -n "s/^$1: estimate = \\([^,]*\\), successes = [0-9]*, samples = \\([0-9]*\\).*/\\1 \\2/p" out.txt; }
run "$SMCRUN" <(echo "$smcrun_test") "$EX/tiny.py" "$BLTLCHECK" "$EX/tiny-half.bltl" trace.csv
expect_rc 0
read -r p1 n1 <<< "$(estimate "$smcrun_test")"
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.005 0.99'
expect_rc 0
read -r p2 n2 <<< "$(estimate 'CHB 0.005 0.99')"
awk -v p1="$p1" -v n1="$n1" -v p2="$p2" -v n2="$n2" -v want1="$smcrun_n" 'BEGIN {
  q = 0.5e-9
  m1 = sqrt(log(2 / q) / (2 * n1)); m2 = sqrt(log(2 / q) / (2 * n2))
  d1 = p1 - 0.5; d2 = p2 - 0.5; d = p1 - p2
  if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2; if (d < 0) d = -d
  printf "smcrun %s (%d samples, margin %.4f), smc %s (%d samples, margin %.4f)\n", p1, n1, m1, p2, n2, m2
  exit !(n1 == want1 && n2 == 92104 && d1 <= m1 && d2 <= m2 && d <= m1 + m2)
}' || e2e_mismatch "the estimates disagree: smcrun $p1 ($n1), smc $p2 ($n2)"

finish
