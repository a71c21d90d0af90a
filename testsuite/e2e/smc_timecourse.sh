#!/usr/bin/env bash
# smc timecourse: every cell of a small network's time course holds its
# exact probability (exact_reach, the test support's oracle) under every
# scheme with noise, observed state formulas included;
# the sample count is Hoeffding's with the union bound; the output is the
# same for any thread count; CSV, JSON Lines, -o and the SVG (parsed as
# XML, its parts checked); --max-samples below the bound's count; and the
# one-line errors.
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}" "${EXACT_REACH:?EXACT_REACH is not set}"
PY=/usr/bin/python3
[ -x "$PY" ] || skip "no $PY to read the JSON Lines and the SVG"
EX=$SMC_SOURCE_DIR/examples

tiny() {
  cat > model.bn <<'BN'
A = Random
B = False
C = False
B* = A
C* = B and A
@steps 12
BN
}

# exact_cells SCHEME NOISE TABLE: checks every row of the CSV TABLE against
# the exact probabilities of model.bn (exact_reach, over the network's
# Markov chain), for the rows A, B, C, X = B & !C and T = A & time >= 3;
# prints the rows outside their interval and the largest error.
exact_cells() {
  local row formula
  : > exact.txt
  for row in A:A B:B C:C 'X:B & !C' 'T:A & time >= 3'; do
    formula=${row#*:}
    "$EXACT_REACH" model.bn --scheme "$1" --noise "$2" --psi "$formula" --to 12 --each-step |
      sed "s/^/${row%%:*} /" >> exact.txt || return 1
  done
  awk -F'[ ,]' 'NR == FNR { p[$1 " " $2] = $3; next }
    FNR > 1 { seen++; e = p[$2 " " $1]; d = $3 - e; if (d < 0) d = -d; if (d > worst) worst = d
              if (!($4 <= e && e <= $5)) printf "step %s %s: exact %.6f outside [%s, %s]\n", $1, $2, e, $4, $5 }
    END { printf "cells %d worst %.4f\n", seen, worst }' exact.txt "$3"
}

for scheme in sync async single; do
  begin "$scheme with noise: every cell holds its exact probability"
  tiny
  run "$SMC" timecourse model.bn --delta 0.04 --confidence 0.99 --seed 7 --scheme "$scheme" \
      --noise 0.1 --observe 'X=B & !C' --observe 'T=A & time >= 3'
  expect_rc 0
  exact_cells "$scheme" 0.1 out.txt > check.txt 2>&1 || e2e_mismatch "exact_reach failed"
  grep -q '^cells 65 ' check.txt || e2e_mismatch "$(cat check.txt)"
  [ "$(wc -l < check.txt)" = 1 ] || e2e_mismatch "cells outside their interval: $(cat check.txt)"
done

begin "the sample count is Hoeffding's with the union bound, and the summary names the method"
tiny
run "$SMC" timecourse model.bn --delta 0.05 --confidence 0.95 --seed 3 --nodes C,A
expect_rc 0
n=$("$PY" -c 'import math; print(math.ceil(math.log(2 * 26 / 0.05) / (2 * 0.05 ** 2)))')
expect_err <<ERR
smc: $n samples, seed 3; Hoeffding's two-sided bound with a union bound over the 26 cells (2 rows, steps 0..12): every cell within ±0.05 of its probability, all at once, with probability at least 0.95
ERR
# The rows in --nodes order, one per step and node; the interval clipped to [0, 1].
head -5 out.txt | cut -d, -f1,2 > head.txt
diff -u - head.txt <<'OUT' || e2e_mismatch "head of the table"
step,node
0,C
0,A
1,C
1,A
OUT
expect_line '^0,C,0,0,0.05$'
# Every interval is the estimate ±0.05 clipped to [0, 1].
awk -F, 'NR > 1 { lo = $3 - 0.05; hi = $3 + 0.05; if (lo < 0) lo = 0; if (hi > 1) hi = 1
                  if (($4 - lo) ^ 2 > 1e-10 || ($5 - hi) ^ 2 > 1e-10) print }' out.txt > bad.txt
[ -s bad.txt ] && e2e_mismatch "intervals not p ± 0.05: $(head -3 bad.txt)"
[ "$(wc -l < out.txt)" = 27 ] || e2e_mismatch "expected 26 rows"

begin "the same table and summary for 1 and 4 threads"
for t in 1 4; do
  run "$SMC" timecourse "$EX/cellcycle.bn" --delta 0.05 --confidence 0.9 --seed 11 --threads $t \
      --noise 0.01 --observe 'Both=CycA & CycB'
  expect_rc 0
  cp out.txt "out$t.txt"
  cp err.txt "err$t.txt"
done
cmp -s out1.txt out4.txt || e2e_mismatch "tables differ between 1 and 4 threads"
cmp -s err1.txt err4.txt || e2e_mismatch "summaries differ between 1 and 4 threads"
[ "$(wc -l < out1.txt)" = $((41 * 11 + 1)) ] || e2e_mismatch "expected 41 steps of 11 rows"

begin "--json gives the table's rows as JSON Lines; -o writes the table to a file"
tiny
run "$SMC" timecourse model.bn --delta 0.1 --confidence 0.9 --seed 5 --observe 'X=B & !C'
expect_rc 0
cp out.txt table.csv
run "$SMC" timecourse model.bn --delta 0.1 --confidence 0.9 --seed 5 --observe 'X=B & !C' --json
expect_rc 0
"$PY" - table.csv out.txt <<'PY' || e2e_mismatch "JSON Lines differ from the CSV"
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1])))
lines = [json.loads(l) for l in open(sys.argv[2])]
assert len(rows) == len(lines) == 52, (len(rows), len(lines))
for r, j in zip(rows, lines):
    assert list(j) == ['step', 'node', 'probability', 'lower', 'upper'], j
    assert j['step'] == int(r['step']) and j['node'] == r['node'], (r, j)
    for k in ('probability', 'lower', 'upper'):
        assert j[k] == float(r[k]), (k, r, j)
PY
run "$SMC" timecourse model.bn --delta 0.1 --confidence 0.9 --seed 5 --observe 'X=B & !C' -o t.csv
expect_rc 0
[ -s out.txt ] && e2e_mismatch "-o: standard output is not empty"
cmp -s t.csv table.csv || e2e_mismatch "-o: the file differs from standard output's table"
cp model.bn keep.bn
run "$SMC" timecourse model.bn --delta 0.1 --confidence 0.9 -o model.bn
expect_rc 1
expect_err <<'ERR'
smc: cannot write table 'model.bn': it is the model 'model.bn'
ERR
cmp -s model.bn keep.bn || e2e_mismatch "the model was changed"

begin "--max-samples below the bound's count: the bands of the samples drawn (status 3)"
tiny
# Per cap: the half-width the samples drawn hold (sqrt(ln(2K/alpha)/(2n)),
# K = 39 cells, alpha = 0.05; at or above 1: no bound, the bands are [0, 1]),
# and the summary's end. Every band is the estimate ± that, clipped, holds
# the exact probability, and is what the drawing's legend names.
while IFS='|' read -r n summary; do
  run "$SMC" timecourse model.bn --delta 0.05 --confidence 0.95 --seed 3 --noise 0.1 \
      --max-samples "$n" --svg capped.svg
  expect_rc 3
  [ "$(wc -l < out.txt)" = 40 ] || e2e_mismatch "expected the whole table"
  expect_line "^smc: $n samples?, seed 3; .*: stopped by --max-samples before the 1471 samples that ±0\\.05 needs; $summary\$" err.txt
  half=$("$PY" -c 'import math, sys; print(min(1, math.sqrt(math.log(2 * 39 / 0.05) / (2 * int(sys.argv[1])))))' "$n")
  awk -F, -v h="$half" 'NR > 1 { lo = $3 - h; hi = $3 + h; if (lo < 0) lo = 0; if (hi > 1) hi = 1
                    if (($4 - lo) ^ 2 > 1e-10 || ($5 - hi) ^ 2 > 1e-10) print }' out.txt > bad.txt
  [ -s bad.txt ] && e2e_mismatch "cap $n: bands not p ± $half: $(head -3 bad.txt)"
  exact_cells sync 0.1 out.txt > check.txt 2>&1 || e2e_mismatch "exact_reach failed"
  grep -v '^cells' check.txt | grep . && e2e_mismatch "cap $n: cells outside their bands"
  legend=$(grep -o '>±[0-9.]*,\|>\[0, 1\],' capped.svg | head -1)
  case $n in
    1) [ "$legend" = '>[0, 1],' ] || e2e_mismatch "cap 1: legend '$legend'" ;;
    *) "$PY" -c 'import sys; assert abs(float(sys.argv[1][2:-1]) - float(sys.argv[2])) < 1e-5, sys.argv' \
         "$legend" "$half" || e2e_mismatch "cap $n: legend '$legend', half-width $half" ;;
  esac
done <<'CASES'
100|the bands written hold every cell within ±0\.1[0-9]+, all at once, with probability 0\.95
400|the bands written hold every cell within ±0\.0[0-9]+, all at once, with probability 0\.95
1|too few samples to bound any cell at probability 0\.95 \(the bands written are \[0, 1\]\)
CASES
run "$SMC" timecourse model.bn --delta 0.05 --confidence 0.95 --seed 3 --max-samples 100000
expect_rc 0

svgcheck() {
  # svgcheck FILE ROWS NAMES...: well-formed, page-sized, a series group
  # per row titled with its name holding a line and a band, a legend, the
  # axis titles as text.
  "$PY" - "$@" <<'PY'
import sys, xml.etree.ElementTree as ET
ns = {'s': 'http://www.w3.org/2000/svg'}
path, rows, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
root = ET.parse(path).getroot()
assert root.tag == '{http://www.w3.org/2000/svg}svg', root.tag
w, h = float(root.get('width')), float(root.get('height'))
assert 300 < w <= 1200 and 200 < h <= 1600, (w, h)
series = [g for g in root.iter('{http://www.w3.org/2000/svg}g') if g.get('class') == 'series']
assert len(series) == rows, len(series)
titles = [g.find('s:title', ns).text for g in series]
assert titles == names[:len(titles)] or not names, titles
for g in series:
    assert g.find('s:polyline', ns) is not None and g.find('s:polygon', ns) is not None
    pts = g.find('s:polyline', ns).get('points').split()
    for p in pts:
        x, y = map(float, p.split(','))
        assert 0 <= x <= w and 0 <= y <= h, p
texts = [t.text for t in root.iter('{http://www.w3.org/2000/svg}text')]
assert 'step' in texts and 'P(node on)' in texts, texts
title = [t.text for t in root.iter('{http://www.w3.org/2000/svg}text') if t.get('class') == 'title']
assert len(title) == 1 and 'P(node on)' in title[0] and 'Hoeffding' in title[0], title
legends = [g for g in root.iter('{http://www.w3.org/2000/svg}g') if g.get('class') == 'legend']
assert legends
assert any(t and t.startswith('±') for t in texts), texts
# Curves sharing a plot differ in colour and dash (one lying under another
# shows through the gaps); the bands' swatch is none of the curves' colours.
lines = [g.find('s:polyline', ns) for g in series]
strokes = {l.get('stroke') for l in lines}
if rows <= 10:
    styles = [(l.get('stroke'), l.get('stroke-dasharray')) for l in lines]
    assert len(set(styles)) == len(styles), styles
    assert all(l.get('stroke-dasharray') for l in lines[1:]), styles
swatches = [r.get('fill') for g in legends for r in g.findall('s:rect', ns)]
assert len(swatches) == 1 and swatches[0] not in strokes, (swatches, strokes)
PY
}

begin "--svg: one curve with its band per row, a legend, axis titles, as text"
tiny
run "$SMC" timecourse model.bn --delta 0.1 --confidence 0.9 --seed 5 --observe 'X=B & !C' \
    --svg 'a&b.svg'
expect_rc 0
svgcheck 'a&b.svg' 4 A B C X || e2e_mismatch "the drawing"
grep -q '<text[^>]*>A</text>' 'a&b.svg' || e2e_mismatch "the legend names A as text"

begin "--svg with 60 nodes: small multiples, one titled plot per node"
run "$SMC" timecourse "$EX/tlgl.sbml" --delta 0.2 --confidence 0.8 --seed 1 --steps 20 --svg t.svg
expect_rc 0
names=$(awk -F, 'NR > 1 && $1 == 0 { print $2 }' out.txt)
# shellcheck disable=SC2086
svgcheck t.svg 60 $names || e2e_mismatch "the drawing of 60 nodes"

begin "errors: one line each, status 1"
tiny
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  eval "run \"\$SMC\" timecourse model.bn $args"
  expect_rc 1
  printf 'smc: %s\n' "$message" | expect_err
  [ -s out.txt ] && e2e_mismatch "$args: standard output is not empty"
done <<'CASES'
--delta 0.1 --confidence 0.9 --nodes A,b|--nodes: unknown node 'b' (did you mean 'B'?)
--delta 0.1 --confidence 0.9 --nodes A,Bb|--nodes: unknown node 'Bb'
--delta 0.1 --confidence 0.9 --nodes A,Zebra|--nodes: unknown node 'Zebra'
--delta 0.1 --confidence 0.9 --nodes A,A|--nodes: node 'A' is given twice
--delta 0.1 --confidence 0.9 --observe 'F A'|--observe 'F A': expected NAME=FORMULA, NAME a name of letters, digits and _
--delta 0.1 --confidence 0.9 --observe 'A==B'|--observe 'A==B': expected NAME=FORMULA, NAME a name of letters, digits and _
--delta 0.1 --confidence 0.9 --observe 'Later=F[0,3] C'|--observe 'Later=F[0,3] C': col 1: 'F' is a temporal operator: an observed formula is a state formula, true or false in one state
--delta 0.1 --confidence 0.9 --observe 'N=X A'|--observe 'N=X A': col 1: 'X' is a temporal operator: an observed formula is a state formula, true or false in one state
--delta 0.1 --confidence 0.9 --observe 'Q=A & D'|--observe 'Q=A & D': col 5: unknown variable 'D': the trace has no such column
--delta 0.1 --confidence 0.9 --observe 'Q=A &'|--observe 'Q=A &': col 4: expected an operand, found the end of the property
--delta 0.1 --confidence 0.9 --observe 'B=A'|--observe 'B=A': the name 'B' is already a node or an observed formula
--delta 0.1 --confidence 0.9 --observe 'Q=A' --observe 'Q=B'|--observe 'Q=B': the name 'Q' is already a node or an observed formula
--delta 0 --confidence 0.9|--delta: Value 0 is not a decimal number above 0 and below 0.5
--delta 0.5 --confidence 0.9|--delta: Value 0.5 is not a decimal number above 0 and below 0.5
--delta 0x1p-3 --confidence 0.9|--delta: Value 0x1p-3 is not a decimal number above 0 and below 0.5
--delta ' 0.1' --confidence 0.9|--delta: Value  0.1 is not a decimal number above 0 and below 0.5
--delta 0.1 --confidence 1|--confidence: Value 1 is not a decimal number above 0 and below 1
--delta 0.1 --confidence 0|--confidence: Value 0 is not a decimal number above 0 and below 1
--delta 0.1 --confidence 1e-400|--confidence: Value 1e-400 is not a decimal number above 0 and below 1
--delta 0.1 --confidence 0.9 --steps 2000000|3 rows over steps 0..2000000 are more than 1048576 cells: choose fewer nodes (--nodes) or a shorter horizon (--steps)
--delta 0.1 --confidence 0.9 -o x.csv --svg x.csv|the table and the drawing are the same file 'x.csv'
--delta 0.1 --confidence 0.9 -o x.csv --svg ./x.csv|the table and the drawing are the same file './x.csv'
--delta 1e-10 --confidence 0.9|the bound needs more than 2^63-1 samples: choose a larger --delta or a smaller --confidence
CASES
run "$SMC" timecourse model.bn --confidence 0.9
expect_rc 1
expect_line '^smc: --delta is required' err.txt

begin "under ulimit -v: the threads' tables of counts beyond the memory refused before allocating"
# ASan and valgrind reserve far more address space than the limit allows.
if (ulimit -v 1000000 && "$SMC" --version) > /dev/null 2>&1; then
  awk 'BEGIN { for (i = 0; i < 8; i++) print "x" i " = Random"
               for (i = 0; i < 8; i++) print "x" i "* = x" i }' > wide.bn
  # 8 rows over 131071 steps: 2^20 - 8 cells, 8 MiB a table.
  while IFS='|' read -r threads rc message; do
    (ulimit -v 400000 && exec "$SMC" timecourse wide.bn --delta 0.45 --confidence 0.5 \
       --steps 131070 --seed 1 --threads "$threads") > out.txt 2> err.txt
    RC=$?
    expect_rc "$rc"
    expect_line "$message" err.txt
    [ "$(wc -l < err.txt)" = 1 ] || e2e_mismatch "--threads $threads: not one line"
  done <<'CASES'
64|1|^smc: --threads 64: a count of each of the 1048568 cells on each thread and two tables of them for the sums: 528 MiB in all, more than the 391 MiB this process may use \(at most 46 threads for these cells; --nodes or --steps give fewer cells\)$
2|0|^smc: 38 samples, seed 1; .*: every cell within ±0\.45 of its probability
CASES
else
  skip_case "this build of smc does not run under ulimit -v"
fi

finish
