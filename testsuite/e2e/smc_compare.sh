#!/usr/bin/env bash
# smc compare: the result lines and report of a comparison, the same for
# any thread count under one seed, common random numbers (a model compared
# with itself has equal counts, under noise too), the decisions of
# --decide, --max-samples and its status 3, JSON Lines, the overrides on
# both models, and the one-line errors before any sample.
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}"
EX=$SMC_SOURCE_DIR/examples

# The report's lines that differ from run to run or with the thread count.
mask_report() { grep -v -E '^(CPU time|Wall time|Threads): '; }
# tiny.bn (p = 1/2), its mutant (p = 3/4) and the property, by short names.
fixtures() { cp "$EX/tiny.bn" "$EX/tiny-mutant.bn" "$EX/tiny-half.bltl" .; }

begin "text: the three result lines, then the report of both models; equal for 1 and 4 threads"
fixtures
for t in 1 4; do
  run "$SMC" compare tiny.bn tiny-mutant.bn tiny-half.bltl --delta 0.05 --confidence 0.9 \
    --seed 3 --threads $t
  expect_rc 0
  expect_err < /dev/null
  expect_line "^Threads: $t\$"
  expect_line '^CPU time: [0-9]+\.[0-9]{3} s$'
  mask_report < out.txt > "out.$t"
done
cmp -s out.1 out.4 || e2e_mismatch "the thread count changed the result"
diff -u - out.1 <<'OUT' || e2e_mismatch "result lines"
A: estimate = 0.491366, successes = 313, samples = 637
B: estimate = 0.714286, successes = 455, samples = 637
B - A: estimate = 0.22292, interval = [0.177323, 0.277305], coverage at least 0.9 (anytime-valid)
Samples: 637
Model A: tiny.bn (bn)
Model B: tiny-mutant.bn (bn)
Steps: 10
Scheme: sync
Noise: 0
Seed: 3
OUT

begin "the report gives a setting once where the models agree, for each where they differ"
fixtures
printf '@steps 5\n@noise 0.1\nA = Random\nB = False\nC = False\nB* = A\nC* = B and A\n' > noisy.bn
run "$SMC" compare tiny.bn noisy.bn tiny-half.bltl --delta 0.1 --confidence 0.9 --seed 2
expect_rc 0
mask_report < out.txt | diff -u - <(cat <<'OUT'
A: estimate = 0.497854, successes = 116, samples = 233
B: estimate = 0.738197, successes = 172, samples = 233
B - A: estimate = 0.240343, interval = [0.154113, 0.353645], coverage at least 0.9 (anytime-valid)
Samples: 233
Model A: tiny.bn (bn)
Model B: noisy.bn (bn)
Steps A: 10
Steps B: 5
Scheme: sync
Noise A: 0
Noise B: 0.1
Seed: 2
OUT
) || e2e_mismatch "paired report"

begin "each model's conditions where they differ (B's file, --fix-b/--init-b on A's file), JSON alike"
fixtures
printf '@model tiny.bn\n@fix C 1\n' > c-up.bn
# Per case: the arguments, the report's condition lines (text), and the
# JSON report's model_b and condition keys.
while IFS='|' read -r args lines keys; do
  eval "run \"\$SMC\" compare $args --delta 0.1 --confidence 0.9 --seed 2"
  expect_rc 0
  grep -E '^(Fixed|Initial)' out.txt | paste -sd';' > got.txt
  [ "$(cat got.txt)" = "$lines" ] || e2e_mismatch "$args: condition lines '$(cat got.txt)'"
  head -4 out.txt > "result.$(printf %s "$args" | cksum | cut -d' ' -f1)"
  eval "run \"\$SMC\" compare $args --delta 0.1 --confidence 0.9 --seed 2 --json"
  expect_rc 0
  got=$(tail -1 out.txt | grep -o -E '"(model_b|fixed|initial)[a-z_]*":("[^"]*"|\{[^}]*\})' | paste -sd';')
  [ "$got" = "$keys" ] || e2e_mismatch "$args: JSON '$got'"
done <<'CASES'
tiny.bn c-up.bn tiny-half.bltl|Fixed A: none;Fixed B: C=1|"model_b":"c-up.bn";"fixed_a":{};"fixed_b":{"C":1};"initial":{}
c-up.bn tiny.bn tiny-half.bltl|Fixed A: C=1;Fixed B: none|"model_b":"tiny.bn";"fixed_a":{"C":1};"fixed_b":{};"initial":{}
tiny.bn tiny-half.bltl --fix-b C=1|Fixed A: none;Fixed B: C=1|"model_b":"tiny.bn";"fixed_a":{};"fixed_b":{"C":1};"initial":{}
tiny.bn -e 'F<=10 C' --fix-b C=1 --fix B=0|Fixed A: B=0;Fixed B: B=0, C=1|"model_b":"tiny.bn";"fixed_a":{"B":0};"fixed_b":{"B":0,"C":1};"initial":{}
tiny.bn tiny-half.bltl --init A=0 --init-b A=1|Initial A: A=0;Initial B: A=1|"model_b":"tiny.bn";"fixed":{};"initial_a":{"A":0};"initial_b":{"A":1}
tiny.bn tiny.bn tiny-half.bltl --fix C=1 --fix-b C=0|Fixed A: C=1;Fixed B: C=0|"model_b":"tiny.bn";"fixed_a":{"C":1};"fixed_b":{"C":0};"initial":{}
tiny.bn tiny.bn tiny-half.bltl --fix C=1|Fixed: C=1|"model_b":"tiny.bn";"fixed":{"C":1};"initial":{}
CASES
# B as A's file with --fix-b draws what B's own file with @fix draws.
cmp -s "result.$(printf %s 'tiny.bn c-up.bn tiny-half.bltl' | cksum | cut -d' ' -f1)" \
  "result.$(printf %s 'tiny.bn tiny-half.bltl --fix-b C=1' | cksum | cut -d' ' -f1)" ||
  e2e_mismatch "--fix-b C=1 and a file with @fix C 1 differ"
run "$SMC" compare --help
expect_rc 0
expect_line '^--steps, --scheme, --noise, --init and --fix apply to both models; --init-b and --fix-b to model B alone\.$'

begin "a property that looks past a model's last step: smc check's warning, per model where they differ"
fixtures
printf '@model tiny.bn\n@steps 60\n' > long.bn
while IFS='|' read -r args warning; do
  eval "run \"\$SMC\" compare $args --delta 0.1 --confidence 0.9 --seed 2 --max-samples 10"
  expect_rc 3
  if [ -z "$warning" ]; then expect_err < /dev/null; else printf 'smc: warning: %s\n' "$warning" | expect_err; fi
done <<'CASES'
tiny.bn tiny-mutant.bn -e 'F<=50 C'|the property looks up to step 50, past the runs' last step 10; it is judged on steps 0 to 10 only
long.bn tiny.bn -e 'F<=50 C'|the property looks up to step 50, past model B's last step 10; it is judged on steps 0 to 10 only
tiny.bn -e 'G<=30 !C' --fix-b C=0 --steps 20|the property looks up to step 30, past the runs' last step 20; it is judged on steps 0 to 20 only
long.bn tiny.bn -e 'F<=10 C'|
CASES

begin "--decide: raises, lowers, and no difference (a model against itself, common random numbers under noise)"
fixtures
run "$SMC" compare tiny.bn tiny-mutant.bn tiny-half.bltl --delta 0.05 --confidence 0.9 --seed 3 --decide
expect_rc 0
expect_line '^B - A: B raises the probability$'
expect_line '^B - A: estimate = [0-9.]+, interval = \[0\.[0-9]+, '
run "$SMC" compare tiny-mutant.bn tiny.bn tiny-half.bltl --delta 0.05 --confidence 0.9 --seed 3 --decide
expect_rc 0
mask_report < out.txt | head -4 | diff -u - <(cat <<'OUT'
A: estimate = 0.72, successes = 54, samples = 75
B: estimate = 0.52, successes = 39, samples = 75
B - A: estimate = -0.2, interval = [-0.382914, -0.00715486], coverage at least 0.9 (anytime-valid)
B - A: B lowers the probability
OUT
) || e2e_mismatch "lowers"
run "$SMC" compare tiny.bn tiny.bn tiny-half.bltl --delta 0.05 --confidence 0.9 --seed 3 --decide \
  --noise 0.1
expect_rc 0
mask_report < out.txt | head -4 | diff -u - <(cat <<'OUT'
A: estimate = 0.920833, successes = 221, samples = 240
B: estimate = 0.920833, successes = 221, samples = 240
B - A: estimate = 0, interval = [-0.0499289, 0.0499289], coverage at least 0.9 (anytime-valid)
B - A: no difference larger than 0.05
OUT
) || e2e_mismatch "no difference"

begin "--max-samples: the interval so far, undecided, status 3 (with and without --decide)"
fixtures
for decide in "" --decide; do
  run "$SMC" compare tiny.bn tiny-mutant.bn tiny-half.bltl --delta 0.01 --confidence 0.95 \
    --seed 1 --max-samples 40 $decide
  expect_rc 3
  expect_err < /dev/null
  mask_report < out.txt | head -5 | diff -u - <(cat <<'OUT'
A: estimate = 0.375, successes = 15, samples = 40
B: estimate = 0.7, successes = 28, samples = 40
B - A: estimate = 0.325, interval = [-0.0910591, 0.741059], coverage at least 0.95 (anytime-valid)
B - A: undecided
Samples: 40
OUT
  ) || e2e_mismatch "undecided ${decide:-without --decide}"
done

begin "--json: two estimate records, the difference, the report without successes"
fixtures
run "$SMC" compare tiny.bn tiny-mutant.bn tiny-half.bltl --delta 0.05 --confidence 0.9 --seed 3 \
  --decide --json
expect_rc 0
/usr/bin/python3 - out.txt <<'PY' || e2e_mismatch "JSON lines"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
assert [r["record"] for r in rows] == ["estimate", "estimate", "difference", "report"], rows
a, b, d, report = rows
assert (a["label"], b["label"], d["label"]) == ("A", "B", "B - A")
n = report["samples"]
assert a["samples"] == b["samples"] == d["samples"] == n > 0
assert abs(a["estimate"] - a["successes"] / n) < 1e-12
assert abs(d["estimate"] - (b["successes"] - a["successes"]) / n) < 1e-12
lo, hi = d["interval"]
assert 0 < lo < hi <= 1 and d["end"] == "raises" and d["coverage"] == 0.9 and d["delta"] == 0.05
assert d["anytime_valid"] is True
assert "successes" not in report
assert report["model_a"] == "tiny.bn" and report["model_b"] == "tiny-mutant.bn"
assert report["format_a"] == report["format_b"] == "bn" and report["steps"] == 10
assert report["seed"] == 3 and report["threads"] >= 1
PY
run "$SMC" compare tiny.bn tiny-mutant.bn tiny-half.bltl --delta 0.01 --confidence 0.9 --seed 3 \
  --max-samples 10 --json
expect_rc 3
expect_line '"end":"undecided"'

begin "the overrides apply to both models: with --steps 0 only the mutant's random C holds"
fixtures
run "$SMC" compare tiny.bn tiny-mutant.bn tiny-half.bltl --delta 0.05 --confidence 0.9 --seed 3 --steps 0
expect_rc 0
expect_line '^A: estimate = 0, successes = 0, samples = 1025$'
expect_line '^B: estimate = 0.496585, successes = 509, samples = 1025$'

# 40 seeds (10 under valgrind, where a run takes seconds) and the most
# misses allowed: 20 of 40 (7 of 10) happen by chance with a probability
# below 1e-5 (1e-4) when each run misses with the promised 1 - 0.8 at most.
seeds=40 most=20
[ -z "${E2E_UNDER_VALGRIND:-}" ] || seeds=10 most=7
begin "end to end: over $seeds seeds the interval holds the exact difference 3/4 - 1/2 in most runs"
fixtures
misses=0
for seed in $(seq 1 "$seeds"); do
  run "$SMC" compare tiny.bn tiny-mutant.bn tiny-half.bltl --delta 0.05 --confidence 0.8 \
    --seed "$seed" --threads 2
  expect_rc 0
  interval=$(sed -n 's/^B - A: .*interval = \[\([^,]*\), \([^]]*\)\].*/\1 \2/p' out.txt)
  [ -n "$interval" ] || e2e_mismatch "no interval for seed $seed"
  awk -v i="$interval" 'BEGIN { split(i, b, " "); exit !(b[1] <= 0.25 && 0.25 <= b[2]) }' ||
    misses=$((misses + 1))
done
[ "$misses" -le "$most" ] || e2e_mismatch "$misses of $seeds intervals miss 0.25"

# The signal comes once the run has set its handler (under valgrind, whose
# wrapper says nothing of the program, 15 s after the start); where the
# memcheck wrapper cannot pass the signal on, the case is skipped with a
# note. Every run has a time limit.
for sig in INT TERM; do
  begin "SIG$sig ends a run, even inside a sample that never ends: status 1, one line"
  if why=$(wrapper_blocks $sig); then
    skip_case "$why"
    continue
  fi
  # B never comes on, so the property decides only at an end that never comes.
  printf 'B = False\n@steps 9223372036854775807\n' > still.bn
  "$SMC" compare still.bn still.bn -e 'F<=1000000000000000000 B' --delta 0.1 --confidence 0.9 \
    --threads 2 > out.txt 2> err.txt &
  GROUP=$!
  if [ -n "${E2E_UNDER_VALGRIND:-}" ]; then sleep 15; else await_handler "$GROUP" $sig; fi
  kill -s $sig "$GROUP"
  await_end 120
  expect_rc 1
  expect_out < /dev/null
  printf 'smc: interrupted after 0 samples\n' | expect_err
done

begin "errors: one line, status 1, nothing on standard output"
fixtures
printf '@steps 10\nA = Random\nB = False\nD = False\nB* = A\nD* = B\n' > other.bn
while IFS='|' read -r args message; do
  eval "run \"\$SMC\" compare $args"
  expect_rc 1
  expect_out < /dev/null
  printf '%s\n' "$message" | expect_err
done <<'CASES'
tiny.bn other.bn tiny-half.bltl --delta 0.1 --confidence 0.9|smc: the models have different nodes: 'C' is in tiny.bn but not in other.bn
other.bn tiny.bn -e 'F<=10 D' --delta 0.1 --confidence 0.9|smc: the models have different nodes: 'D' is in other.bn but not in tiny.bn
tiny.bn missing.bn -e C --delta 0.1 --confidence 0.9|smc: missing.bn: cannot read the model: No such file or directory
tiny.bn tiny.bn -e 'F<=10 Q' --delta 0.1 --confidence 0.9|smc: -e:1:7: unknown variable 'Q': the trace has no such column
tiny.bn tiny.bn --delta 0.1 --confidence 0.9|smc: no property: give a PROPERTY file or -e TEXT
tiny.bn tiny.bn tiny-half.bltl -e C --delta 0.1 --confidence 0.9|smc: give the property either as a file or with -e, not both
tiny.bn tiny.bn -e C --confidence 0.9|smc: --delta is required
tiny.bn tiny.bn -e C --delta 0 --confidence 0.9|smc: --delta: Value 0 is not a decimal number above 0 and below 1
tiny.bn tiny.bn -e C --delta 0.1 --confidence 1|smc: --confidence: Value 1 is not a decimal number above 0 and below 1
tiny.bn tiny.bn -e C --delta 0.1 --confidence 0.9x|smc: --confidence: Value 0.9x is not a decimal number above 0 and below 1
tiny.bn -e C --delta 0.1 --confidence 0.9|smc: MODEL_B is required
tiny.bn -e C --delta 0.1 --confidence 0.9 --fix-b c=1|smc: --fix-b names 'c', which is not a node of tiny.bn (did you mean 'C'?)
tiny.bn -e C --delta 0.1 --confidence 0.9 --init-b C=1,C=0|smc: --init-b gives 'C' two values, 1 and 0
tiny.bn -e C --delta 0.1 --confidence 0.9 --fix-b C=random|smc: --fix-b: 'C=random': a node is fixed at 0 or 1
tiny.bn other.bn -e C --delta 0.1 --confidence 0.9 --fix-b D=1|smc: the models have different nodes: 'C' is in tiny.bn but not in other.bn
CASES

finish
