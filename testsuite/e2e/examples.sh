#!/usr/bin/env bash
# The whole tool chain with nothing stubbed: the drivers run the bundled
# simulator through a real python (Debian's python3) and judge its traces
# with the bundled checker, on the tiny model whose probabilities are known
# exactly.
source "$(dirname "$0")/lib.sh"
: "${SMCRUN_PAR:?}" "${BLTLCHECK:?}" "${SMC_SOURCE_DIR:?}"
PYTHON3=$(command -v /usr/bin/python3 || command -v python3) || skip "no python3 on this machine"
ln -sf "$PYTHON3" "$E2E_ROOT/bin/python"
EX=$SMC_SOURCE_DIR/examples

begin "smcrun: a property that always holds is accepted by every test"
run "$SMCRUN" "$EX/tiny-certain.txt" "$EX/tiny.py" "$BLTLCHECK" "$EX/tiny-one.bltl" trace.csv
expect_rc 0
expect_out <<'OUT'
BFTI 0.5 100 1 1 0.1: Accept Null hypothesis, successes = 5, samples = 5
BFT 0.5 100 1 1: Accept Null hypothesis, successes = 6, samples = 6
Lai 0.5 0.001: Accept Null hypothesis, successes = 6, samples = 6
BEST 0.1 0.9 1 1: estimate = 0.916667, successes = 10, samples = 10
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
CHB 0.15 0.9: estimate = 1, successes = 52, samples = 52, C-H bound = 52
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null
head -n 1 trace.csv | grep -q '^time,A,B,C$' || e2e_mismatch "the trace must be the simulator's CSV"

begin "smcrun: a property that never holds is rejected by every test"
run "$SMCRUN" "$EX/tiny-certain.txt" "$EX/tiny.py" "$BLTLCHECK" "$EX/tiny-zero.bltl" trace.csv
expect_rc 0
expect_out <<'OUT'
BFTI 0.5 100 1 1 0.1: Reject Null hypothesis, successes = 0, samples = 4
BFT 0.5 100 1 1: Reject Null hypothesis, successes = 0, samples = 6
Lai 0.5 0.001: Reject Null hypothesis, successes = 0, samples = 6
BEST 0.1 0.9 1 1: estimate = 0.0833333, successes = 0, samples = 10
SPRT 0.5 100 0.1: Reject Null hypothesis, successes = 0, samples = 12
CHB 0.15 0.9: estimate = 0, successes = 0, samples = 52, C-H bound = 52
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT

begin "smcrun_par: four threads, four seeded traces, decisions at multiples of four"
# Tests that decide in the same iteration print in file order.
OMP_NUM_THREADS=4 run "$SMCRUN_PAR" "$EX/tiny-certain.txt" "$EX/tiny.py" "$BLTLCHECK" "$EX/tiny-one.bltl" out.csv
expect_rc 0
expect_out <<'OUT'
BFT 0.5 100 1 1: Accept Null hypothesis, successes = 8, samples = 8
BFTI 0.5 100 1 1 0.1: Accept Null hypothesis, successes = 8, samples = 8
Lai 0.5 0.001: Accept Null hypothesis, successes = 8, samples = 8
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
BEST 0.1 0.9 1 1: estimate = 0.928571, successes = 12, samples = 12
CHB 0.15 0.9: estimate = 1, successes = 52, samples = 52, C-H bound = 52
Number of processors: <p>
Number of threads: 4
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
for t in 0 1 2 3; do [ -s "_${t}out.csv" ] || e2e_mismatch "no trace _${t}out.csv"; done

begin "an estimate of a probability one half lands near one half"
# CHB 0.1 0.9 draws 116 samples of a fair coin; the estimate lies outside
# [0.25, 0.75] with probability about 2e-8.
tests "CHB 0.1 0.9"
OMP_NUM_THREADS=4 run "$SMCRUN_PAR" tests.txt "$EX/tiny.py" "$BLTLCHECK" "$EX/tiny-half.bltl" t.csv
expect_rc 0
x=$(sed -n 's/^CHB 0.1 0.9: estimate = [0-9.e-]*, successes = \([0-9]*\), samples = 116, C-H bound = 116$/\1/p' out.txt)
[ -n "$x" ] && [ "$x" -ge 29 ] && [ "$x" -le 87 ] || e2e_mismatch "successes '$x' of 116 not within [29, 87]"

# Names that python and the checker would read as options (-E is one of
# python's; -p.bltl would be an unknown option to most checkers): the
# drivers hand them over as ./-E.py and ./-p.bltl.
for program in "$SMCRUN" "$SMCRUN_PAR"; do
  begin "$(basename "$program"): a model -E.py and a property -p.bltl are files, not options"
  # A link, so that the model finds the simulator beside its real self.
  ln -sf "$EX/tiny.py" ./-E.py
  cp "$EX/tiny-one.bltl" ./-p.bltl
  tests "SPRT 0.5 100 0.1"
  OMP_NUM_THREADS=2 run "$program" tests.txt -E.py "$BLTLCHECK" -p.bltl -t.csv
  expect_rc 0
  expect_line '^SPRT 0\.5 100 0\.1: Accept Null hypothesis, successes = 12, samples = 12$'
  expect_err < /dev/null
done

begin "a model that fails is reported with its command"
printf 'A = True\nA* = B\n' > rules.txt
cat > bad.py <<PY
import sys
sys.path.insert(0, "$SMC_SOURCE_DIR/sim")
import boolsim
boolsim.main(open("rules.txt").read(), steps=5)
PY
tests "SPRT 0.5 100 0.1"
run "$SMCRUN" tests.txt bad.py "$BLTLCHECK" "$EX/tiny-one.bltl" t.csv
expect_rc 1
expect_line '^Error: system\(\) call to BooleanNet unsuccessful: python bad\.py t\.csv$' err.txt
[ "$(wc -l < err.txt)" = 2 ] || e2e_mismatch "the model's own line, then the driver's"

finish
