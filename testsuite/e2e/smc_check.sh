#!/usr/bin/env bash
# smc check: its one-line errors before any sample, the same decisions and
# counts for any thread count under one seed (and a fresh seed that repeats
# the run), --max-samples and its exit status, JSON Lines, the overrides,
# the signals that end a run, and the status line on a terminal.
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}"
EX=$SMC_SOURCE_DIR/examples

#   smc_check.sh [limits]
# "limits" runs only the cases under ulimit -v (skipped where the build
# cannot run so: ASan and valgrind reserve far more address space).
if [ "${1:-}" = limits ]; then
  (ulimit -v 1000000 && "$SMC" --version) > /dev/null 2>&1 ||
    skip "this build of smc does not run under ulimit -v"
  begin "a team the system cannot start (--threads 300 in 1 GB of address space): one line, status 1"
  cp "$EX/tiny.bn" "$EX/tiny-half.bltl" "$EX/yeast.bnet" .
  while IFS='|' read -r args; do
    # shellcheck disable=SC2086
    (ulimit -v 1000000 -s 8192 && eval "exec \"\$SMC\" $args --threads 300") > out.txt 2> err.txt
    RC=$?
    expect_rc 1
    expect_out < /dev/null
    expect_line '^smc: cannot start a team of 300 threads with stacks of 8 MiB each in an address space of 976 MiB \(ulimit -v\): Cannot allocate memory; fewer --threads may fit$' err.txt
    [ "$(wc -l < err.txt)" = 1 ] || e2e_mismatch "$args: not one line"
    ls -A | grep -E '\.tmp$|^t\.csv$' && e2e_mismatch "$args: a file left behind"
  done <<'CASES'
check tiny.bn tiny-half.bltl -t 'CS 0.1 0.9' --seed 1
check tiny.bn tiny-half.bltl -t 'SPLIT 0.01 0.99' --seed 1 --max-samples 100000
timecourse tiny.bn --delta 0.1 --confidence 0.9 --seed 1 -o t.csv
attractors yeast.bnet --samples 1000 --seed 1
CASES
  finish
  exit
fi

# The report's lines that differ from run to run or with the thread count.
mask_report() { grep -v -E '^(CPU time|Wall time|Threads|Processes|Threads per process): '; }

# The tests of every family, with Lai's coin among them.
all_tests() {
  cat > tests.txt <<'T'
SPRT 0.9 100 0.01
BFT 0.9 1000 1 1
BFTI 0.9 1000 1 1 0.01
Lai 0.92 0.000001
CHB 0.01 0.99
BEST 0.01 0.95 1 1
T
}

# The CPUs this script may run on, one number per line.
allowed_cpus() {
  local list part parts
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  IFS=, read -r -a parts <<< "$list"
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
mapfile -t CPUS < <(allowed_cpus)

begin "--help names every subcommand; check --help every option with its type, range and default"
run "$SMC" --help
expect_rc 0
expect_err < /dev/null
expect_out <<'OUT'
smc: statistical model checking of Boolean networks, in one process.
simulate runs a model once and writes its trace, check estimates or tests the
probability that a BLTL property holds, compare estimates it on two models and
their difference, convert writes a model in another format, attractors lists
the attractors of its noise-free dynamics, timecourse the probability that each
node is on at each step, sweep checks a property over noise rates, horizons or
knock-outs;
smc SUBCOMMAND --help lists the options of each.
A model is a .bn file (rules, initial values, @steps/@scheme/@noise settings),
a .bnet, BoolNet text or SBML-qual file.
Usage: smc [OPTIONS] SUBCOMMAND

Options:
  -h,--help                   Print this help message and exit
  --version                   Display program version information and exit

Subcommands:
  simulate                    Run the model once and write its trace (the trace boolsim writes for the same seed)
  convert                     Convert a model between .bn, .bnet, BoolNet text and SBML-qual
  check                       Estimate or test the probability that a BLTL property holds on a run of the model, with the statistical tests of smcrun
  attractors                  List the attractors of the model's noise-free dynamics and their basins
  timecourse                  Estimate the probability that each node is on at every step of a run, every cell within --delta at once (Hoeffding's bound with a union bound)
  compare                     Estimate the probability that a BLTL property holds on two models with the same nodes, and their difference with an anytime-valid confidence interval
  sweep                       Estimate or test the probability of a BLTL property over a range of noise rates or horizons, or over single knock-outs or over-expressions, every row on the same samples

OUT
# On one CPU the default thread count is 1.
run taskset -c "${CPUS[0]}" "$SMC" check --help
expect_rc 0
expect_err < /dev/null
expect_out <<'OUT'
Estimate or test the probability that a BLTL property holds on a run of the model, with the statistical tests of smcrun
Usage: smc check [OPTIONS] MODEL [PROPERTY]

Positionals:
  MODEL FILE REQUIRED         the model file, by its suffix: .bn (rules and @steps/@scheme/@noise settings), .bnet, .sbml or .xml (SBML-qual); any other name by its first line: '<' begins SBML-qual, 'targets, factors' BoolNet text, anything else .bn
  PROPERTY FILE               the property file (BLTL, as bltlcheck reads it)

Options:
  -h,--help                   Print this help message and exit
  -e,--expression TEXT        the property as TEXT, instead of a file
  -t,--test TEXT              a test, as a line of a test file: 'SPRT 0.75 100 0.05' (repeatable)
  -f,--test-file FILE         a test file in smcrun's format (repeatable)
  --threads UINT:[1 - 4096]   sampling threads (default: one per CPU this process may run on, 1 here)
  --seed UINT:[0 - 2^63-1]    seed of the run (default: a fresh seed, given in the report)
  --max-samples UINT:[1 - 2^63-1]
                              stop after N samples (SPLIT: N repetitions); undecided tests are reported so (exit status 3) (default: no limit; SPLIT: 10000)
  --score EXPR                SPLIT's importance function: an expression over the nodes, higher is closer to the target (default: the number of the target's literals that hold)
  --particles UINT:[2 - 100000]
                              SPLIT's particles per repetition, a tenth of them (at least 1) killed per level (default: 100, ten times more, up to 100000, while most repetitions end at 0)
  --json                      write JSON Lines (default: text)
  --steps UINT:[0 - 2^63-1]   horizon: runs of steps 0..H (default: the model's @steps; a model without it needs --steps)
  --scheme TEXT:{sync,async,single}
                              update scheme (default: the model's @scheme, else sync)
  --noise FLOAT:[0 - 1]       flip probability of every node per step, replacing every @noise of the model (default: the model's @noise settings, else 0)
  --init NODE=VALUE,...       initial values over the model's own: NODE=VALUE[,NODE=VALUE...] with VALUE 0, 1 or random (also False, True, Random); '*=0', '*=1' or '*=random' for every node but the nodes named; repeatable
  --fix NODE=0|1,...          fix nodes: NODE=0 (a knock-out) or NODE=1 (an over-expression)[,...]: the node starts there, its rule is that constant and noise never flips it; wins over --init, --noise and the model's settings; repeatable
  --init-file FILE            start states from a CSV file: a header of node names (and optionally 'weight'), then one row of 0/1 a state: one row is the start, more rows a table each run draws from by weight; over '*', under the nodes --init names
  --version                   Display program version information and exit

OUT

begin "bad inputs: one line with the place, status 1, nothing on standard output"
cp "$EX/cellcycle.bn" model.bn
printf 'CycD -> F<=10 CycB\n' > prop.bltl
printf 'F<=10 (CycB &\n' > bad.bltl
printf 'SPRT 0.5 100 0.1\n\n# a comment\nSPRT2 0.5\n' > unknown.txt
printf 'BFT 0.5 1 1 1\nSPRT2\n' > param.txt
printf 'A = True\nA* = A and Q\n@steps 4\n' > bad.bn
printf '# short\nCHB 0.1\n' > short.txt
# An underscore in an argument stands for a blank.
while IFS='|' read -r args message; do
  read -r -a argv <<< "$args"
  run "$SMC" check "${argv[@]//_/ }"
  expect_rc 1
  expect_out < /dev/null
  printf '%s\n' "$message" | expect_err
done <<'CASES'
bad.bn prop.bltl -t CHB_0.1_0.9|smc: bad.bn:2: rule for 'A' reads 'Q', which has no initial value
missing.bn prop.bltl -t CHB_0.1_0.9|smc: missing.bn: cannot read the model: No such file or directory
model.bn bad.bltl -t CHB_0.1_0.9|smc: bad.bltl:2:1: expected an operand, found the end of the property
model.bn missing.bltl -t CHB_0.1_0.9|smc: missing.bltl: cannot open: No such file or directory
model.bn -e F<=3_Nope -t CHB_0.1_0.9|smc: -e:1:6: unknown variable 'Nope': the trace has no such column
model.bn -e F<=3_cycb -t CHB_0.1_0.9|smc: -e:1:6: unknown variable 'cycb': the trace has no such column; did you mean 'CycB'?
model.bn -e CycD_->_F<=3_Cdh -t CHB_0.1_0.9|smc: -e:1:14: unknown variable 'Cdh': the trace has no such column; did you mean 'Cdh1'?
model.bn prop.bltl -e CycB -t CHB_0.1_0.9|smc: give the property either as a file or with -e, not both
model.bn -t CHB_0.1_0.9|smc: no property: give a PROPERTY file or -e TEXT
model.bn prop.bltl|smc: no test: give -t TEST or -f TESTFILE
model.bn prop.bltl -f unknown.txt|smc: unknown.txt:4: Test unknown: SPRT2 0.5
model.bn prop.bltl -f param.txt|smc: param.txt:1: BFT 0.5 1 1 1 : must have T > 1
model.bn prop.bltl -f missing.txt|smc: cannot open testfile: missing.txt
model.bn prop.bltl -t SPRT_1.5_100_0.1|smc: -t: SPRT 1.5 100 0.1 : must have 0 < theta < 1
model.bn prop.bltl -t CHB_0.01|smc: -t: CHB 0.01: missing the coverage probability
model.bn prop.bltl -t SPRT_0.5_10_x|smc: -t: SPRT 0.5 10 x: bad number for the indifference region delta
model.bn prop.bltl -t Lai_0.5|smc: -t: Lai 0.5: missing the cost per sample
model.bn prop.bltl -f short.txt|smc: short.txt:2: CHB 0.1: missing the coverage probability
model.bn prop.bltl -t Wold_0.5|smc: -t: Test unknown: Wold 0.5
model.bn prop.bltl -t #SPRT|smc: -t '#SPRT': no test in the text
model.bn prop.bltl -t CHB_0.1_0.9 --threads 0|smc: --threads: Value 0 not in range 1 to 4096
model.bn prop.bltl -t CHB_0.1_0.9 --threads 4097|smc: --threads: Value 4097 not in range 1 to 4096
model.bn prop.bltl -t CHB_0.1_0.9 --threads 2.5|smc: --threads: Value 2.5 is not a decimal whole number
model.bn prop.bltl -t CHB_0.1_0.9 --threads|smc: --threads: 1 required UINT:[1 - 4096] missing
model.bn prop.bltl -t CHB_0.1_0.9 --seed -1|smc: --seed: Value -1 is not a decimal whole number
model.bn prop.bltl -t CHB_0.1_0.9 --seed 0x10|smc: --seed: Value 0x10 is not a decimal whole number
model.bn prop.bltl -t CHB_0.1_0.9 --seed 9223372036854775808|smc: --seed: Value 9223372036854775808 not in range 0 to 9223372036854775807
model.bn prop.bltl -t CHB_0.1_0.9 --seed 99999999999999999999999|smc: --seed: Value 99999999999999999999999 not in range 0 to 9223372036854775807
model.bn prop.bltl -t CHB_0.1_0.9 --max-samples 0|smc: --max-samples: Value 0 not in range 1 to 9223372036854775807
model.bn prop.bltl -t CHB_0.1_0.9 --max-samples 1e6|smc: --max-samples: Value 1e6 is not a decimal whole number
model.bn prop.bltl -t CHB_0.1_0.9 --scheme random|smc: --scheme: random not in {sync,async,single}
model.bn prop.bltl -t CHB_0.1_0.9 --steps x|smc: --steps: Value x is not a decimal whole number
model.bn prop.bltl -t CHB_0.1_0.9 --noise nan|smc: --noise: Value nan is not a decimal number from 0 to 1
missing.bn prop.bltl -t CHB_0.1_0.9 --noise 2|smc: --noise: Value 2 is not a decimal number from 0 to 1
CASES

begin "numbers are read as decimals: leading zeros make no octal"
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.1 0.9' --seed 010 --threads 010 \
  --max-samples 0100 --steps 010
# CHB needs 116 samples: stopped at 100, undecided.
expect_rc 3
expect_err < /dev/null
mask_report < out.txt > zeros
expect_line '^Seed: 10$'
expect_line '^Threads: 10$'
expect_line '^Samples: 100$'
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.1 0.9' --seed 10 --threads 3 \
  --max-samples 100 --steps 10
mask_report < out.txt | diff -u - zeros || e2e_mismatch "010 must be read as 10"

begin "the default thread count is the number of CPUs this process may run on"
# nproc counts the affinity mask too; taskset narrows it to one CPU, then to
# two where there are two.
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.1 0.9' --seed 1
expect_rc 0
expect_line "^Threads: ${#CPUS[@]}\$"
[ "$(nproc)" = "${#CPUS[@]}" ] || e2e_mismatch "nproc gives $(nproc), the mask ${#CPUS[@]} CPUs"
run taskset -c "${CPUS[0]}" "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.1 0.9' --seed 1
expect_rc 0
expect_line '^Threads: 1$'
if [ ${#CPUS[@]} -ge 2 ]; then
  run taskset -c "${CPUS[0]},${CPUS[1]}" "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" \
    -t 'CHB 0.1 0.9' --seed 1
  expect_rc 0
  expect_line '^Threads: 2$'
  # --threads still wins over the mask.
  run taskset -c "${CPUS[0]}" "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.1 0.9' \
    --seed 1 --threads 3
  expect_line '^Threads: 3$'
fi

begin "a test file without tests: the driver programs' line, status 0; with --json a record"
printf '# nothing\n\n' > none.txt
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -f none.txt
expect_rc 0
expect_out <<'OUT'
No test requested - exiting ...
OUT
expect_err < /dev/null
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -f none.txt --json
expect_rc 0
expect_out <<'OUT'
{"record":"no_test","message":"No test requested - exiting ..."}
OUT
expect_err < /dev/null

begin "the report names the model and its format, the steps, the scheme and the noise"
# A file's own settings, then the command line's overrides: a node with a
# probability of its own is listed after the one of every other node.
printf 'A = True\nB = False\nC = False\nA* = not B\nB* = A\nC* = B\n@steps 6\n@noise 0.01\n@noise B 0.2\n' > noisy.bn
printf 'targets, factors\nA, !B\nB, A\n' > net.txt
# A mutant is a three-line file: its fixes and initial values go over the
# model's, the command line's over both.
printf '@model noisy.bn\nA = False\n@fix C 1\n' > mutant.bn
while IFS='|' read -r model options lines; do
  read -r -a argv <<< "$options"
  run "$SMC" check $model -e 'F<=2 B' -t 'CHB 0.1 0.9' --seed 1 "${argv[@]}"
  expect_rc 0
  printf '%s\n' $lines | tr _ ' ' > expected
  grep -E '^(Model|Steps|Scheme|Noise|Fixed|Initial): ' out.txt | diff -u expected - ||
    e2e_mismatch "run lines of $model $options"
done <<'CASES'
noisy.bn||Model:_noisy.bn_(bn) Steps:_6 Scheme:_sync Noise:_0.01_(B_0.2)
noisy.bn|--fix B=1,A=0 --init C=True|Model:_noisy.bn_(bn) Steps:_6 Scheme:_sync Noise:_0.01_(B_0.2) Fixed:_A=0,_B=1 Initial:_C=1
noisy.bn|--init *=random --init B=0|Model:_noisy.bn_(bn) Steps:_6 Scheme:_sync Noise:_0.01_(B_0.2) Initial:_*=random,_B=0
mutant.bn||Model:_mutant.bn_(bn) Steps:_6 Scheme:_sync Noise:_0.01_(B_0.2) Fixed:_C=1 Initial:_A=0
mutant.bn|--fix C=0 --init A=random|Model:_mutant.bn_(bn) Steps:_6 Scheme:_sync Noise:_0.01_(B_0.2) Fixed:_C=0 Initial:_A=random
noisy.bn|--scheme async --steps 3|Model:_noisy.bn_(bn) Steps:_3 Scheme:_async Noise:_0.01_(B_0.2)
noisy.bn|--noise 0.5|Model:_noisy.bn_(bn) Steps:_6 Scheme:_sync Noise:_0.5
net.txt|--steps 4 --scheme single|Model:_net.txt_(boolnet) Steps:_4 Scheme:_single Noise:_0
CASES
# The same in the JSON report, with wall_seconds a real number that agrees
# with wall_milliseconds, and every line of the output JSON.
run "$SMC" check noisy.bn -e 'F<=2 B' -t 'CHB 0.1 0.9' -t 'SPRT 0.5 100 0.1' --seed 1 --json
expect_rc 0
/usr/bin/python3 - out.txt <<'PY' || e2e_mismatch "JSON report of the run"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
report = rows[-1]
assert report["record"] == "report", report
assert report["model"] == "noisy.bn" and report["format"] == "bn", report
assert report["steps"] == 6 and report["scheme"] == "sync", report
assert report["noise"] == 0.01 and report["node_noise"] == {"B": 0.2}, report
assert report["fixed"] == {} and report["initial"] == {}, report
assert isinstance(report["wall_seconds"], float), report
assert int(report["wall_seconds"] * 1000) == report["wall_milliseconds"], report
PY
run "$SMC" check mutant.bn -e 'F<=2 B' -t 'CHB 0.1 0.9' --seed 1 --json --init '*=random,B=1'
expect_rc 0
/usr/bin/python3 - out.txt <<'PY' || e2e_mismatch "JSON report of the conditions"
import json, sys
report = [json.loads(line) for line in open(sys.argv[1])][-1]
assert report["fixed"] == {"C": 1}, report
assert report["initial"] == {"*": "random", "B": 1}, report
PY

begin "--init and --fix: an unknown node or a bad value is one line, status 1"
printf 'A = True\nB = False\nA* = not B\nB* = A\n@steps 6\n' > noisy.bn
while IFS='|' read -r options line; do
  read -r -a argv <<< "$options"
  run "$SMC" check noisy.bn -e 'F<=2 B' -t 'CHB 0.1 0.9' "${argv[@]}"
  expect_rc 1
  expect_out < /dev/null
  printf '%s\n' "$line" | expect_err
done <<'CASES'
--fix b=1|smc: --fix names 'b', which is not a node of noisy.bn (did you mean 'B'?)
--init A=1 --init A=0|smc: --init gives 'A' two values, 1 and 0
--fix A=2|smc: --fix: 'A=2': a node is fixed at 0 or 1
CASES

begin "one seed, the same decisions, counts and order for 1, 2, 4 and 15 threads"
all_tests
for t in 1 2 4 15; do
  run "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -f tests.txt --seed 2024 --threads $t
  expect_rc 0
  expect_err < /dev/null
  mask_report < out.txt > "out.$t"
  grep -q "^Threads: $t\$" out.txt || e2e_mismatch "the report must give $t threads"
done
for t in 2 4 15; do
  cmp -s out.1 "out.$t" || { e2e_mismatch "$t threads differ from 1"; diff out.1 "out.$t"; }
done
# Every test decided, each once, and the report follows the result lines.
[ "$(grep -c -E ': (Accept|Reject) Null hypothesis|: estimate = ' out.1)" = 6 ] ||
  e2e_mismatch "six result lines expected"
grep -q -E '^Seed: 2024$' out.1 || e2e_mismatch "the report must give the seed"
n=$(sed -n 's/^Samples: //p' out.1)
chb=$(sed -n 's/^CHB 0.01 0.99: .*samples = \([0-9]*\), C-H bound = \([0-9]*\)$/\1 \2/p' out.1)
[ -n "$n" ] && [ "$chb" = "$n $n" ] || e2e_mismatch "the run must end at CHB's bound ($chb, $n)"

begin "another seed gives other counts; a fresh seed is reported and repeats the run"
all_tests
run "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -f tests.txt --seed 2025 --threads 3
mask_report < out.txt > other
run "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -f tests.txt --seed 2024 --threads 3
mask_report < out.txt > same
cmp -s same other && e2e_mismatch "seeds 2024 and 2025 gave the same run"
run "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -f tests.txt --threads 3
expect_rc 0
seed=$(sed -n 's/^Seed: //p' out.txt)
mask_report < out.txt > fresh
run "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -f tests.txt --threads 5 --seed "$seed"
mask_report < out.txt > again
cmp -s fresh again || { e2e_mismatch "--seed $seed does not repeat the run"; diff fresh again; }

begin "-t and -f in command-line order, Lai's coin from the run's seed"
printf 'CHB 0.05 0.9\nLai 0.5 0.001\n' > two.txt
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'SPRT 0.3 100 0.1' -f two.txt \
  -t 'lai 0.5 0.001' --seed 11 --threads 2
expect_rc 0
mask_report < out.txt > a
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'SPRT 0.3 100 0.1' -f two.txt \
  -t 'lai 0.5 0.001' --seed 11 --threads 7
mask_report < out.txt > b
cmp -s a b || e2e_mismatch "Lai's decisions depend on the thread count"
grep -q '^lai 0.5 0.001: ' a && grep -q '^Lai 0.5 0.001: ' a || e2e_mismatch "both Lai tests must decide"

begin "--max-samples: undecided tests so reported, status 3; decided ones as usual"
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.001 0.99' -t 'SPRT 0.3 100 0.1' \
  -t 'BEST 0.0001 0.99 1 1' --max-samples 1000 --seed 5 --threads 4
expect_rc 3
expect_err < /dev/null
x=$(sed -n 's/^Successes: //p' out.txt)
{ grep -E '^SPRT 0.3 100 0.1: Accept Null hypothesis, successes = [0-9]+, samples = [0-9]+$' out.txt
  echo "CHB 0.001 0.99: undecided, successes = $x, samples = 1000"
  echo "BEST 0.0001 0.99 1 1: undecided, successes = $x, samples = 1000"
  echo "Samples: 1000"; echo "Successes: $x"; echo "Model: $EX/tiny.bn (bn)"; echo "Steps: 10"
  echo "Scheme: sync"; echo "Noise: 0"; echo "Seed: 5"; } > expected
mask_report < out.txt | diff -u expected - || e2e_mismatch "undecided lines"

begin "each estimator's interval line says what is proved of it, in decision order"
# tiny-one holds on every run, so every estimate is 1 and every count exact.
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-one.bltl" -t 'CHB 0.1 0.95' -t 'CS 0.1 0.95' \
  -t 'BEST 0.1 0.9 1 1' --seed 1 --threads 2
expect_rc 0
expect_err < /dev/null
mask_report < out.txt > got
cat > expected <<OUT
BEST 0.1 0.9 1 1: estimate = 0.916667, successes = 10, samples = 10
CS 0.1 0.95: estimate = 0.903232, successes = 24, samples = 24, interval = [0.806463, 1]
CHB 0.1 0.95: estimate = 1, successes = 150, samples = 150, C-H bound = 150
BEST 0.1 0.9 1 1: interval = [0.8, 1], posterior probability 0.9
CS 0.1 0.95: interval = [0.806463, 1], coverage at least 0.95 (anytime-valid)
CHB 0.1 0.95: interval = [0.9, 1], coverage at least 0.9 (Hoeffding)
Samples: 150
Successes: 150
Model: $EX/tiny.bn (bn)
Steps: 10
Scheme: sync
Noise: 0
Seed: 1
OUT
diff -u expected got || e2e_mismatch "interval lines"

begin "--json: one object per decision, undecided ones too, then the report"
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'SPRT 0.3 100 0.1' -t 'CHB 0.1 0.9' \
  -t 'CHB 0.001 0.99' --max-samples 500 --seed 9 --json
expect_rc 3
/usr/bin/python3 - out.txt <<'PY' || e2e_mismatch "JSON lines"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
assert [r["record"] for r in rows] == ["decision"] * 3 + ["report"], rows
assert rows[0]["verdict"] == "accept" and rows[0]["keyword"] == "SPRT"
chb = rows[1]
assert chb["verdict"] == "estimate" and chb["samples"] == 116 == chb["bound"]
lo, hi = chb["interval"]
assert abs(hi - lo - 0.2) < 1e-12 and lo < chb["estimate"] < hi
assert rows[2]["verdict"] == "undecided" and rows[2]["samples"] == 500
report = rows[3]
assert report["samples"] == 500 and report["seed"] == 9 and report["threads"] >= 1
assert report["successes"] == rows[2]["successes"]
PY

begin "overrides: a horizon of 1 step, before C can come on, makes F<=10 C false"
run "$SMC" check "$EX/tiny.bn" "$EX/tiny-half.bltl" -t 'CHB 0.1 0.9' --steps 1 --seed 1
expect_rc 0
expect_line '^CHB 0.1 0.9: estimate = 0, successes = 0, samples = 116, C-H bound = 116$'
# A has no rule and never changes, unless every node flips at every step.
run "$SMC" check "$EX/tiny.bn" -e 'F<=9 (A & X !A)' -t 'CHB 0.1 0.9' --seed 1
expect_rc 0
expect_line '^CHB 0.1 0.9: estimate = 0, successes = 0, samples = 116, C-H bound = 116$'
run "$SMC" check "$EX/tiny.bn" -e 'F<=9 (A & X !A)' -t 'CHB 0.1 0.9' --noise 1 --seed 1
expect_rc 0
expect_line '^CHB 0.1 0.9: estimate = 1, successes = 116, samples = 116, C-H bound = 116$'
run "$SMC" check "$EX/tiny.bn" -e 'G[1,10] (B == A)' -t 'CHB 0.1 0.9' --scheme single --seed 1
expect_rc 0
expect_line '^CHB 0.1 0.9: estimate = 0\.[0-9]+, successes = [0-9]+, samples = 116'

begin "a property that looks past the runs' last step: one warning, and the run goes on"
# X F<=3 G<=5 C looks up to step 1 + 3 + 5 = 9: past a horizon of 5 steps,
# not past one of 9.
run "$SMC" check "$EX/tiny.bn" -e 'X F<=3 G<=5 C' -t 'CHB 0.1 0.9' --steps 5 --seed 1 --threads 2
expect_rc 0
expect_err <<'ERR'
smc: warning: the property looks up to step 9, past the runs' last step 5; it is judged on steps 0 to 5 only
ERR
mask_report < out.txt > got
cat > expected <<OUT
CHB 0.1 0.9: estimate = 0.456897, successes = 53, samples = 116, C-H bound = 116
CHB 0.1 0.9: interval = [0.356897, 0.556897], coverage at least 0.8 (Hoeffding)
Samples: 116
Successes: 53
Model: $EX/tiny.bn (bn)
Steps: 5
Scheme: sync
Noise: 0
Seed: 1
OUT
diff -u expected got || e2e_mismatch "the run after the warning"
run "$SMC" check "$EX/tiny.bn" -e 'X F<=3 G<=5 C' -t 'CHB 0.1 0.9' --steps 9 --seed 1 --threads 2
expect_rc 0
expect_err < /dev/null

# The signals go to a run in the background once it has set its handler
# (its status in /proc says so). Under valgrind the process is the memcheck
# wrapper, whose traps say nothing of the program: there the signal comes
# 15 s after the start. A signal that the wrapper cannot pass on (SIGINT, or
# one ignored when the suite started: nohup ignores SIGHUP) has its case
# skipped there, with a note. Every run has a time limit.
delay=15
[ -n "${E2E_UNDER_VALGRIND:-}" ] || delay=
# signal_run SIG: starts the command in the background, sends it SIG once it
# has started and waits (at most 120 s) for its end; RC is its status.
signal_run() {
  local sig=$1
  shift
  "$@" > out.txt 2> err.txt &
  GROUP=$!
  if [ -n "$delay" ]; then sleep "$delay"; else await_handler "$GROUP" "$sig"; fi
  kill -s "$sig" "$GROUP"
  await_end 120
}
# signal_case SIG WHAT: begins the case, or skips it where SIG cannot reach
# the program.
signal_case() {
  local why
  begin "SIG$1: $2"
  if why=$(wrapper_blocks "$1"); then
    skip_case "$why"
    return 1
  fi
}

for sig in INT TERM HUP; do
  signal_case $sig "ends a run: status 1, the samples drawn so far" || continue
  signal_run $sig "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" \
    -t 'CHB 0.0001 0.999999' --threads 2
  expect_rc 1
  expect_out < /dev/null
  grep -q -E '^smc: interrupted after [0-9]+ samples$' err.txt && [ "$(wc -l < err.txt)" = 1 ] ||
    { e2e_mismatch "SIG$sig: one line expected"; cat err.txt; }
done

begin "a run of a long horizon stops at the verdict and is cut by a signal"
printf 'A = False\nA* = not A\n@steps 9223372036854775807\n' > long.bn
run "$SMC" check long.bn -e 'F<=3 A' -t 'CHB 0.1 0.9' --seed 1
expect_rc 0
expect_line '^CHB 0.1 0.9: estimate = 1, successes = 116, samples = 116'
# B never comes on, so F over a bound beyond any run decides only at the
# end, which never comes: only the signal ends the run, inside a sample.
printf 'B = False\n@steps 9223372036854775807\n' > still.bn
signal_run TERM "$SMC" check still.bn -e 'F<=1000000000000000000 B' -t 'CHB 0.1 0.9' --threads 2
expect_rc 1
expect_err <<'ERR'
smc: interrupted after 0 samples
ERR

run_tty() {
  script -q -e -c "$*" /dev/null < /dev/null > tty.txt 2>&1
  RC=$?
}
esc=$(printf '\033')
cr=$(printf '\r')

begin "on a terminal the status line shows rate, estimate and CHB's time left, erased before results"
# A run of some seconds: 9.2 million samples here, 662,290 in a sanitizer
# build, 92,104 under valgrind.
chb='CHB 0.0005 0.99'
[ -z "${E2E_SLOW:-}" ] || chb='CHB 0.002 0.99'
[ -z "${E2E_UNDER_VALGRIND:-}" ] || chb='CHB 0.005 0.99'
run_tty "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -t "'$chb'" \
  -t "'SPRT 0.5 100 0.1'" --threads 1 --seed 3
expect_rc 0
grep -a -q -E "samples [0-9]+, [0-9.e+]+/s, 0:[0-9][0-9] elapsed, estimate 0\.[0-9]{4}, [0-9:]+ left" tty.txt ||
  { e2e_mismatch "no status line with the time left"; cat -v tty.txt | head -5; }
grep -a -q "${cr}${esc}\[K$chb: estimate = " tty.txt ||
  e2e_mismatch "the result line must follow an erase"
run "$SMC" check "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" -t "$chb" --threads 1 --seed 3
grep -q "$esc" err.txt out.txt && e2e_mismatch "no status line when standard error is no terminal"
expect_err < /dev/null

finish
