#!/usr/bin/env bash
# smc simulate: its command line, its one-line errors, and its traces,
# which are byte for byte those of today's boolsim for the same rules,
# settings and seed (boolsim run by Debian's python3 through the harness
# of the unit tests), on every example, scheme and noise setting; every
# model format (SBML-qual as its .bn conversion, .bnet, BoolNet text and a
# .bn naming its model with @model, the last three byte for byte as
# boolsim runs them).
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}"
PY=/usr/bin/python3
HARNESS=$SMC_SOURCE_DIR/testsuite/unit/engine/boolsim_traces.py

tiny() {
  cat > model.bn <<'BN'
# the tiny example
A = Random
B = False
C = False
B* = A
C* = B and A
@steps 10
BN
}

begin "--version prints the version, after a subcommand too"
run "$SMC" --version
expect_rc 0
expect_line '^smc [0-9]+\.[0-9]+\.[0-9]+$'
expect_err < /dev/null
cp out.txt version
# Before the subcommand's required arguments, or after some of them.
for args in "simulate" "check" "convert" "simulate model.bn" "check model.bn prop.bltl -t x" \
            "convert in.bn"; do
  # shellcheck disable=SC2086
  run "$SMC" $args --version
  expect_rc 0
  expect_err < /dev/null
  cmp -s version out.txt || e2e_mismatch "smc $args --version: $(cat out.txt)"
done

begin "simulate --help: every option with its type, range and default"
run "$SMC" simulate --help
expect_rc 0
expect_err < /dev/null
expect_out <<'OUT'
Run the model once and write its trace (the trace boolsim writes for the same seed)
Usage: smc simulate [OPTIONS] MODEL

Positionals:
  MODEL FILE REQUIRED         the model file, by its suffix: .bn (rules and @steps/@scheme/@noise settings), .bnet, .sbml or .xml (SBML-qual); any other name by its first line: '<' begins SBML-qual, 'targets, factors' BoolNet text, anything else .bn

Options:
  -h,--help                   Print this help message and exit
  --seed UINT                 seed of the run, of any size (below 2^64 with --sample) (default: a fresh seed, shown on standard error)
  --steps UINT:[0 - 2^63-1]   horizon: write steps 0..H (default: the model's @steps; a model without it needs --steps)
  --scheme TEXT:{sync,async,single}
                              update scheme (default: the model's @scheme, else sync)
  --noise FLOAT:[0 - 1]       flip probability of every node per step, replacing every @noise of the model (default: the model's @noise settings, else 0)
  --init NODE=VALUE,...       initial values over the model's own: NODE=VALUE[,NODE=VALUE...] with VALUE 0, 1 or random (also False, True, Random); '*=0', '*=1' or '*=random' for every node but the nodes named; repeatable
  --fix NODE=0|1,...          fix nodes: NODE=0 (a knock-out) or NODE=1 (an over-expression)[,...]: the node starts there, its rule is that constant and noise never flips it; wins over --init, --noise and the model's settings; repeatable
  --init-file FILE            start states from a CSV file: a header of node names (and optionally 'weight'), then one row of 0/1 a state: one row is the start, more rows a table each run draws from by weight; over '*', under the nodes --init names
  --sample UINT               replay sample I (below 2^64) of a checking run with seed --seed, on its sampling generator (default: a run of CPython's generator, as boolsim draws)
  -o,--output FILE            write the trace to FILE (default: standard output)
  --svg FILE                  also draw the run as SVG into FILE (default: no drawing)
  --version                   Display program version information and exit

OUT

begin "no subcommand: one line, status 1"
run "$SMC"
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
smc: A subcommand is required
ERR

begin "a model error names file and line"
printf 'A = True\n\nA* = A and Q\n@steps 4\n' > model.bn
run "$SMC" simulate model.bn --seed 1
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
smc: model.bn:3: rule for 'A' reads 'Q', which has no initial value
ERR

begin "an error of no line names the file alone"
printf '# nothing\n' > model.bn
run "$SMC" simulate model.bn --seed 1
expect_rc 1
expect_err <<'ERR'
smc: model.bn: the rules define no node
ERR
run "$SMC" simulate missing.bn --seed 1
expect_rc 1
expect_err <<'ERR'
smc: missing.bn: cannot read the model: No such file or directory
ERR

begin "a model without a horizon needs --steps"
printf 'A = False\nA* = not A\n' > model.bn
run "$SMC" simulate model.bn --seed 1
expect_rc 1
expect_err <<'ERR'
smc: model.bn: the model sets no horizon: add '@steps N' or give --steps N
ERR
run "$SMC" simulate model.bn --seed 1 --steps 3
expect_rc 0
expect_out <<'OUT'
time,A
0,0
1,1
2,0
3,1
OUT

begin "bad overrides and seeds: one line each, status 1, nothing written"
tiny
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  run "$SMC" simulate model.bn $args
  expect_rc 1
  expect_out < /dev/null
  printf '%s\n' "$message" | expect_err
done <<'CASES'
--steps -1|smc: --steps: Value -1 is not a decimal whole number
--steps 9223372036854775808|smc: --steps: Value 9223372036854775808 not in range 0 to 9223372036854775807
--steps 0x10|smc: --steps: Value 0x10 is not a decimal whole number
--scheme random|smc: --scheme: random not in {sync,async,single}
--scheme Sync|smc: --scheme: Sync not in {sync,async,single}
--noise 1.5|smc: --noise: Value 1.5 is not a decimal number from 0 to 1
--noise nan|smc: --noise: Value nan is not a decimal number from 0 to 1
--noise -0.5|smc: --noise: Value -0.5 is not a decimal number from 0 to 1
--noise 0x1p-2|smc: --noise: Value 0x1p-2 is not a decimal number from 0 to 1
--seed -3|smc: --seed: Value -3 is not a decimal whole number
--seed 1e3|smc: --seed: Value 1e3 is not a decimal whole number
--sample 3|smc: --sample needs --seed, the seed of the checking run
--sample x --seed 1|smc: --sample: Value x is not a decimal whole number
--sample 18446744073709551616 --seed 1|smc: bad sample index '18446744073709551616': expected a decimal integer from 0 to 18446744073709551615
--sample 1 --seed 18446744073709551616|smc: bad seed '18446744073709551616': expected a decimal integer from 0 to 18446744073709551615
--bogus|smc: The following argument was not expected: --bogus
CASES

begin "one new file named two ways as trace and drawing: refused, nothing written"
tiny
mkdir d
ln -s missing.csv link.csv
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  run "$SMC" simulate model.bn --seed 1 $args
  expect_rc 1
  expect_out < /dev/null
  printf '%s\n' "$message" | expect_err
done <<'CASES'
-o new2.csv --svg ./new2.csv|smc: the trace and the drawing are the same file './new2.csv'
-o d/../x.csv --svg x.csv|smc: the trace and the drawing are the same file 'x.csv'
-o link.csv --svg missing.csv|smc: the trace and the drawing are the same file 'missing.csv'
-o missing.csv --svg d/../link.csv|smc: the trace and the drawing are the same file 'd/../link.csv'
CASES
ls -A | grep -E '\.tmp$|^new2\.csv$|^x\.csv$|^missing\.csv$' && e2e_mismatch "a refused run left a file"

begin "an unwritable trace or drawing: one line, status 1"
tiny
run "$SMC" simulate model.bn --seed 1 -o nodir/trace.csv
expect_rc 1
expect_err <<'ERR'
smc: cannot write trace 'nodir/trace.csv': No such file or directory
ERR
run "$SMC" simulate model.bn --seed 1 -o trace.csv --svg nodir/run.svg
expect_rc 1
expect_err <<'ERR'
smc: cannot write drawing 'nodir/run.svg': No such file or directory
ERR
if [ -w /dev/full ]; then
  run "$SMC" simulate model.bn --seed 1 -o /dev/full
  expect_rc 1
  expect_err <<'ERR'
smc: cannot write trace '/dev/full': No space left on device
ERR
fi

begin "traces equal boolsim's on every example, scheme and noise setting"
# Ten seeds per setting. A run under valgrind, where each start costs a
# second, takes one small seed and the large one, and a third of the
# settings: each example takes each scheme with one kind of noise, in turn,
# so that every example, scheme and noise still runs (the memory checks need
# the code paths, not the seeds).
SEEDS=10
[ -z "${E2E_UNDER_VALGRIND:-}" ] || SEEDS=1
examples=$("$PY" -B "$HARNESS" examples "$SMC_SOURCE_DIR/examples")
[ -n "$examples" ] || e2e_mismatch "no example models found"
turn=0  # example, scheme and noise counted together: each in turn
for example in $examples; do
  turn=$((turn + 1))
  "$PY" -B "$HARNESS" rules "$example" > rules.txt
  first=$(grep -m1 -E '^[A-Za-z_][A-Za-z0-9_]* *= *(True|False|Random)' rules.txt | cut -d' ' -f1)
  for scheme in sync async single; do
    turn=$((turn + 1))
    for noise in 0 0.1 "0;$first=0.5"; do
      turn=$((turn + 1))
      [ -z "${E2E_UNDER_VALGRIND:-}" ] || [ $((turn % 3)) = 0 ] || continue
      { cat rules.txt; printf '\n@steps 25\n@scheme %s\n' "$scheme"
        case $noise in
          *\;*) printf '@noise %s\n' "${noise#*;}" | tr '=' ' ' ;;
          *) printf '@noise %s\n' "$noise" ;;
        esac; } > model.bn
      "$PY" -B "$HARNESS" traces "$example" 25 "$scheme" "$noise" "0-$((SEEDS - 1))" \
        123456789012345678901234567890 > expected.txt || e2e_mismatch "harness failed"
      : > actual.txt
      for seed in $(seq 0 $((SEEDS - 1))) 123456789012345678901234567890; do
        "$SMC" simulate model.bn --seed "$seed" > one.txt 2> err.txt || e2e_mismatch "smc failed: $(cat err.txt)"
        printf 'seed %s bytes %s\n' "$seed" "$(wc -c < one.txt)" >> actual.txt
        cat one.txt >> actual.txt
      done
      cmp -s expected.txt actual.txt ||
        e2e_mismatch "$(basename "$example") $scheme noise $noise: traces differ from boolsim's"
    done
  done
done

begin "overrides replace the file's settings, as boolsim's arguments do"
tiny
printf '@scheme single\n@noise A 0.2\n' >> model.bn
"$PY" -B "$HARNESS" traces model.bn 7 async 0.3 42 | tail -n +2 > expected.txt
run "$SMC" simulate model.bn --seed 42 --steps 7 --scheme async --noise 0.3
expect_rc 0
cmp -s expected.txt out.txt || e2e_mismatch "the overridden run differs from boolsim's"
# The same numbers written otherwise: leading zeros (no octal), an exponent.
run "$SMC" simulate model.bn --seed 0042 --steps 007 --scheme async --noise 3e-1
expect_rc 0
cmp -s expected.txt out.txt || e2e_mismatch "--seed 0042 --steps 007 --noise 3e-1 differ from 42, 7, 0.3"
run "$SMC" simulate model.bn --seed 1 --steps 010
expect_rc 0
[ "$(wc -l < out.txt)" = 12 ] || e2e_mismatch "--steps 010 must write the header and steps 0 to 10"

begin "-o writes the trace to the file, nothing to standard output"
tiny
run "$SMC" simulate model.bn --seed 5
cp out.txt stdout.txt
run "$SMC" simulate model.bn --seed 5 -o trace.csv
expect_rc 0
expect_out < /dev/null
expect_err < /dev/null
cmp -s stdout.txt trace.csv || e2e_mismatch "-o wrote other bytes"

begin "without --seed, the seed drawn is shown and repeats the run"
tiny
printf '@scheme async\n@noise 0.2\n' >> model.bn
run "$SMC" simulate model.bn
expect_rc 0
expect_line '^smc: seed [0-9]+ \(repeat this run with --seed [0-9]+\)$' err.txt
seed=$(sed -n 's/^smc: seed \([0-9]*\) .*/\1/p' err.txt)
cp out.txt first.txt
run "$SMC" simulate model.bn --seed "$seed"
expect_err < /dev/null
cmp -s first.txt out.txt || e2e_mismatch "--seed $seed did not repeat the run"

begin "--sample replays one sample of a checking run: the same for the same (seed, index)"
tiny
printf '@scheme async\n@noise 0.2\n' >> model.bn
for i in 0 1 2 3; do
  run "$SMC" simulate model.bn --seed 9 --sample "$i"
  expect_rc 0
  cp out.txt "sample$i.txt"
  run "$SMC" simulate model.bn --seed 9 --sample "$i"
  cmp -s out.txt "sample$i.txt" || e2e_mismatch "sample $i changed"
done
distinct=$(cat sample0.txt sample1.txt sample2.txt sample3.txt | md5sum | cut -c1-8)
[ "$(md5sum < sample0.txt | cut -c1-8)" != "$distinct" ] || e2e_mismatch "no sample differs"
cmp -s sample0.txt sample1.txt && cmp -s sample1.txt sample2.txt && cmp -s sample2.txt sample3.txt &&
  e2e_mismatch "four samples gave one trace"

begin "--svg draws one filled cell per active value, with names, steps and a title"
tiny
mkdir -p sub
cp model.bn sub/model.bn
run "$SMC" simulate sub/model.bn --seed 3 --scheme async --svg run.svg
expect_rc 0
grep -q '>Run of model.bn: seed 3, async scheme, 10 steps</text>' run.svg ||
  e2e_mismatch "no title naming the model, seed, scheme and steps"
grep -q '^<svg xmlns="http://www.w3.org/2000/svg"' run.svg || e2e_mismatch "run.svg is no SVG"
ones=$(tail -n +2 out.txt | cut -d, -f2- | tr -cd 1 | wc -c)
cells=$(grep -c 'fill="#1f5fa8" stroke="none"' run.svg)
[ "$ones" = "$cells" ] || e2e_mismatch "$cells filled cells for $ones active values"
for name in A B C; do
  grep -q "text-anchor=\"end\">$name</text>" run.svg || e2e_mismatch "no label $name"
done
grep -q 'text-anchor="middle">10</text>' run.svg || e2e_mismatch "no label of step 10"

begin "every format runs: SBML-qual gives the trace of its .bn conversion"
EX=$SMC_SOURCE_DIR/examples
"$SMC" convert "$EX/tlgl.sbml" tlgl.bn 2> err.txt || e2e_mismatch "convert failed: $(cat err.txt)"
for seed in 1 2 3; do
  run "$SMC" simulate "$EX/tlgl.sbml" --steps 20 --seed "$seed" --scheme async
  expect_rc 0
  expect_err < /dev/null
  cp out.txt sbml.txt
  run "$SMC" simulate tlgl.bn --steps 20 --seed "$seed" --scheme async
  cmp -s sbml.txt out.txt || e2e_mismatch "seed $seed: tlgl.sbml and tlgl.bn differ"
done
[ "$(wc -l < sbml.txt)" = 22 ] || e2e_mismatch "not 21 steps and a header"

begin "text formats and @model: the very traces boolsim writes"
cp "$SMC_SOURCE_DIR/examples/yeast.bnet" .
printf 'targets, factors\nA, !B\nB, A | C\nC, C\n' > net.txt
printf '@model yeast.bnet\n@steps 12\n@scheme async\n@noise 0.05\n' > yeast-run.bn
printf '@model yeast-run.bn\n@steps 7\nCln3 = True\n' > yeast-chain.bn
for args in "yeast.bnet --steps 9 --scheme single" "net.txt --steps 6 --noise 0.2" "yeast-run.bn" \
            "yeast-run.bn --steps 4 --scheme sync" "yeast-chain.bn"; do
  set -- $args
  file=$1
  shift
  for seed in 0 7; do
    run "$SMC" simulate "$file" --seed "$seed" "$@"
    expect_rc 0
    PYTHONPATH=$SMC_SOURCE_DIR/sim "$PY" -B -m boolsim "$@" "$file" py.csv "$seed" 2> err.txt ||
      e2e_mismatch "boolsim failed: $(cat err.txt)"
    cmp -s out.txt py.csv || e2e_mismatch "$args seed $seed: smc and boolsim differ"
  done
done

begin "errors of other formats and of @model: one line with file and line or element"
printf 'targets, factors\nA, B &\n' > bad.txt
printf '@model bad.txt\n@steps 3\n' > wrap.bn
printf '@model yeast.bnet\n@noise Cln9 0.1\n' > noise.bn
cp "$SMC_SOURCE_DIR/examples/yeast.bnet" .
printf '<?xml version="1.0"?>\n<notsbml/>\n' > odd
mkdir sub
printf '@steps 2\n@model ../wrap.bn\n' > sub/chain.bn
printf '@model none.bnet\n' > sub/gone.bn
printf '@model ../sub/loop.bn\n' > sub/loop.bn
for args in "bad.txt --steps 2" "wrap.bn" "noise.bn --steps 2" "yeast.bnet" "sub/chain.bn" \
            "sub/gone.bn" "sub/loop.bn" "odd --steps 2"; do
  run "$SMC" simulate $args --seed 1
  expect_rc 1
  cat err.txt >> all.txt
done
head -7 all.txt > err.txt
expect_err <<'ERR'
smc: bad.txt:2: in the rule for 'A': expected a gene name, 0, 1, '!' or '(' but found the end of the expression
smc: wrap.bn:1: bad.txt:2: in the rule for 'A': expected a gene name, 0, 1, '!' or '(' but found the end of the expression
smc: noise.bn:2: noise names 'Cln9', which is not a node
smc: yeast.bnet: the model sets no horizon: add '@steps N' or give --steps N
smc: sub/chain.bn:2: sub/../wrap.bn:1: sub/../bad.txt:2: in the rule for 'A': expected a gene name, 0, 1, '!' or '(' but found the end of the expression
smc: sub/gone.bn:1: sub/none.bnet: cannot read the model: No such file or directory
smc: sub/loop.bn:1: @model names sub/../sub/loop.bn, which is this file: a loop of @model files
ERR
tail -n +8 all.txt > err.txt
expect_line '^smc: odd(:[0-9]+)?: not ' err.txt
[ "$(wc -l < all.txt)" = 8 ] || e2e_mismatch "not one line per error"

begin "cmake --install puts smc and its man page under the prefix, and it runs from there"
if [ -n "${SMC_BUILD_DIR:-}" ]; then
  prefix=$CASE/prefix
  "${CMAKE:-cmake}" --install "$SMC_BUILD_DIR" --prefix "$prefix" > install.log 2>&1 || e2e_mismatch "install failed"
  for f in bin/smc share/man/man1/smc.1; do
    [ -e "$prefix/$f" ] || e2e_mismatch "missing $f"
  done
  ! command -v man > /dev/null || man -l "$prefix/share/man/man1/smc.1" > /dev/null 2>&1 ||
    e2e_mismatch "smc.1 does not format"
  tiny
  run "$prefix/bin/smc" simulate model.bn --seed 1 --steps 2
  expect_rc 0
  expect_out <<'OUT'
time,A,B,C
0,0,0,0
1,0,0,0
2,0,0,0
OUT
else
  e2e_mismatch "SMC_BUILD_DIR is not set"
fi

finish
