#!/usr/bin/env bash
# smc sweep: rows of a noise rate, one node's rate, the horizon, knock-outs
# and over-expressions of tiny.bn, each within its interval of the exact
# probability (exact_reach, the test support's oracle); the same
# table for 1 and 4 threads; the difference lines of a screen; the levels
# of --simultaneous and its refusals; --max-samples and status 3; JSON
# Lines; -o; tests from -f files; the SVG's parts; the one-line errors
# before any sample.
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}" "${EXACT_REACH:?EXACT_REACH is not set}"
EX=$SMC_SOURCE_DIR/examples
command -v python3 > /dev/null || skip "python3 is not installed"

# The exact probability that F<=10 C holds on tiny.bn (exact_reach) in the
# row VALUE of a sweep of KIND: every node's noise, A's noise, the horizon,
# a knock-out or an over-expression ('-': the model itself).
exact_row() {
  local kind=$1 value=$2
  local model=tiny.bn
  local -a over=()
  case $kind in
  noise) over=(--noise "$value") ;;
  noiseA) printf '@model tiny.bn\n@noise A %s\n' "$value" > noiseA.bn; model=noiseA.bn ;;
  steps) over=(--steps "$value") ;;
  knockout) [ "$value" = - ] || over=(--fix "$value=0") ;;
  overexpress) [ "$value" = - ] || over=(--fix "$value=1") ;;
  esac
  "$EXACT_REACH" "$model" "${over[@]}" --psi C --to 10 | sed 's/^probability = \([^,]*\),.*/\1/'
}

# check_rows KIND TABLE: every estimator row of the CSV TABLE holds the
# exact value in [lower, upper]; every difference line holds the exact
# difference from row 0. Prints the rows outside and the count of rows;
# fails when any is outside.
check_rows() {
  local kind=$1 value test est lower upper rest p bad=0 rows=0
  while IFS=, read -r value test est lower upper rest; do
    rows=$((rows + 1))
    p=$(exact_row "$kind" "$value") || return 1
    if [ "$test" = "B - A" ]; then
      p=$(awk -v a="$p" -v b="$(exact_row "$kind" -)" 'BEGIN { printf "%.15g", a - b }')
    fi
    if ! awk -v p="$p" -v lo="$lower" -v hi="$upper" 'BEGIN { exit !(lo - 1e-12 <= p && p <= hi + 1e-12) }'; then
      printf 'row %s %s: exact %s outside [%s, %s]\n' "$value" "$test" "$p" "$lower" "$upper"
      bad=1
    fi
  done < <(tail -n +2 "$2")
  [ "$rows" -gt 0 ] || { echo "no rows"; return 1; }
  echo "$rows"
  return "$bad"
}

begin "rows hold the exact probabilities of tiny.bn; equal tables for 1 and 4 threads"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
while IFS='|' read -r kind vary lines; do
  for t in 1 4; do
    run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.03 0.99' --vary "$vary" --seed 7 --threads $t
    expect_rc 0
    expect_line '^smc: sweep of [0-9]+ rows, [0-9]+ samples, seed 7, coverage per row$' err.txt
    cp out.txt "out.$t"
  done
  cmp -s out.1 out.4 || e2e_mismatch "$vary: the thread count changed the table"
  head -n 1 out.1 | grep -qx 'value,test,estimate,lower,upper,decision,successes,samples,fraction' ||
    e2e_mismatch "$vary: header"
  check_rows "$kind" out.1 > checked.txt || { cat checked.txt; e2e_mismatch "$vary: exact"; }
  [ "$(cat checked.txt)" = "$lines" ] || e2e_mismatch "$vary: $(cat checked.txt) lines, not $lines"
done <<'CASES'
noise|noise=0,0.02,0.1,0.3|4
noise|noise=0.001:0.1:3:log|3
noiseA|noise A=0:0.2:3|3
steps|steps=0:4:5|5
knockout|knockout=*|7
overexpress|overexpress=A,B,C|7
CASES
# A steps sweep gives every row its horizon: the model needs no @steps.
grep -v '^@steps' tiny.bn > nosteps.bn
run "$SMC" sweep nosteps.bn tiny-half.bltl -t 'CS 0.03 0.99' --vary steps=0:4:5 --seed 7
expect_rc 0
check_rows steps out.txt > checked.txt || e2e_mismatch "steps without @steps"
# The rows of a range, in order, and a screen's row 0 and difference lines.
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.03 0.99' --vary noise=0.001:0.1:3:log --seed 7
cut -d, -f1 out.txt | diff -u - <(printf '%s\n' value 0.001 0.01 0.1) || e2e_mismatch "log values"
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.03 0.99' --vary knockout=B --seed 7
cut -d, -f1,2,6,7 out.txt | diff -u - <(printf '%s\n' value,test,decision,successes \
  '-,CS 0.03 0.99,,'"$(sed -n 2p out.txt | cut -d, -f7)" 'B,CS 0.03 0.99,,0' 'B,B - A,lowers,') ||
  e2e_mismatch "screen lines"

begin "common random numbers: a knock-out that changes nothing has the counts of row 0"
cp "$EX/tiny.bn" .
# C acts on no other node, so knocking it out leaves F<=10 (B & !A) as it
# is on every run, under noise too (C still makes its draws): row 0's
# counts, and a difference of exactly 0.
run "$SMC" sweep tiny.bn -e 'F<=10 (B & !A)' -t 'CHB 0.05 0.9' --vary knockout=C --seed 2 --noise 0.05
expect_rc 0
[ "$(sed -n 2p out.txt | cut -d, -f3-)" = "$(sed -n 3p out.txt | cut -d, -f3-)" ] ||
  e2e_mismatch "the knock-out row differs from row 0"
sed -n 4p out.txt | grep -q '^C,B - A,0,.*,undecided,,[0-9]*,$' ||
  e2e_mismatch "the difference is not 0, or not undecided"

begin "hypothesis rows: a decision and counts, no interval; --max-samples leaves rows undecided (3)"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'WALD 0.3 0.05 0.05 0.05' --vary steps=1,2 --seed 4
expect_rc 0
cut -d, -f1-6 out.txt | diff -u - <(printf '%s\n' value,test,estimate,lower,upper,decision \
  '1,WALD 0.3 0.05 0.05 0.05,,,,reject' '2,WALD 0.3 0.05 0.05 0.05,,,,accept') ||
  e2e_mismatch "decisions"
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.01 0.99' --vary steps=1,2 --seed 4 --max-samples 50
expect_rc 3
# Steps 1: C is never on (0 successes); steps 2: C is on when A starts on.
sed 1d out.txt | grep -c -E '^[12],CS 0\.01 0\.99,,,,undecided,[0-9]+,50,[0-9.]+$' | grep -qx 2 ||
  e2e_mismatch "undecided rows"
sed -n 2p out.txt | grep -q ',undecided,0,50,0$' || e2e_mismatch "steps 1 has successes"

begin "--simultaneous: CHB and CS at 1 - (1 - c)/K, WALD at alpha/K and beta/K; the others refused"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CHB 0.05 0.95' -t 'CS 0.05 0.9' \
  -t 'WALD 0.3 0.05 0.05 0.1' --vary noise=0,0.1,0.2,0.3 --seed 4 --simultaneous
expect_rc 0
cut -d, -f2 out.txt | sort -u | diff -u - <(printf '%s\n' 'CHB 0.05 0.9875' 'CS 0.05 0.975' \
  'WALD 0.3 0.05 0.0125 0.025' test) || e2e_mismatch "adjusted levels"
expect_line '^smc: sweep of 4 rows, [0-9]+ samples, seed 4, coverage simultaneous over the rows \(Bonferroni: each row.s error level divided by 4\)$' err.txt
for t in 'SPRT 0.3 100 0.05' 'BFT 0.3 1000' 'BEST 0.05 0.9 1 1' 'Lai 0.3 0.01'; do
  run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CHB 0.05 0.95' -t "$t" --vary noise=0,0.1 --simultaneous
  expect_rc 1
  expect_out < /dev/null
  printf "smc: --simultaneous: '%s': %s has no error level to split over the rows (only CHB, CS and WALD)\n" \
    "$t" "${t%% *}" | expect_err
done

begin "--json: one object per row and test, with nulls where a field does not apply; -o FILE"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.05 0.95' -t 'WALD 0.3 0.05 0.05 0.05' \
  --vary knockout=A --seed 5 --json
expect_rc 0
python3 - out.txt <<'PY' || e2e_mismatch "JSON lines"
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1])]
keys = ["value", "test", "estimate", "lower", "upper", "decision", "successes", "samples",
        "fraction"]
assert all(list(r) == keys for r in rows), rows
assert [(r["value"], r["test"]) for r in rows] == [
    (None, "CS 0.05 0.95"), (None, "WALD 0.3 0.05 0.05 0.05"),
    ("A", "CS 0.05 0.95"), ("A", "WALD 0.3 0.05 0.05 0.05"), ("A", "B - A")], rows
assert rows[1]["decision"] == "accept" and rows[1]["lower"] is None, rows[1]
assert rows[3]["decision"] == "reject" and rows[2]["estimate"] < 0.05, rows
assert rows[4]["lower"] <= -0.5 <= rows[4]["upper"] and rows[4]["successes"] is None, rows[4]
assert rows[4]["decision"] == "lowers", rows[4]
assert all(r["fraction"] == r["successes"] / r["samples"] for r in rows[:4]), rows
assert rows[4]["fraction"] is None, rows[4]
PY
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.05 0.95' --vary noise=0,0.1 --seed 5
cp out.txt stdout.csv
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.05 0.95' --vary noise=0,0.1 --seed 5 -o table.csv
expect_rc 0
expect_out < /dev/null
cmp -s stdout.csv table.csv || e2e_mismatch "-o wrote another table"

begin "-f TESTFILE: a file's tests in order among the -t lines, as if each were given by -t"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" "$EX/tiny-half.txt" .
printf '# two tests\n\nCS 0.05 0.95\n  \nWALD 0.3 0.05 0.05 0.05\n' > two.txt
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CHB 0.1 0.9' -f two.txt --vary knockout=A --seed 5
expect_rc 0
cp out.txt from-file.csv
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CHB 0.1 0.9' -t 'CS 0.05 0.95' \
  -t 'WALD 0.3 0.05 0.05 0.05' --vary knockout=A --seed 5
cmp -s out.txt from-file.csv || e2e_mismatch "-f gave another table than the same -t lines"
[ "$(wc -l < out.txt)" = 8 ] || e2e_mismatch "$(wc -l < out.txt) lines, not 8"
# The bundled file: every test of the file on every row, the first line
# SPRT's, the levels of its CHB split by --simultaneous.
run "$SMC" sweep tiny.bn tiny-half.bltl -f tiny-half.txt --vary noise=0,0.01 --seed 5 \
  --simultaneous -t 'CS 0.1 0.9' -f two.txt
expect_rc 1
expect_line "^smc: --simultaneous: 'SPRT 0\\.3 100 0\\.1': SPRT has no error level to split over the rows \\(only CHB, CS and WALD\\)$" err.txt
grep -v -E '^(SPRT|BFT|BFTI|Lai|BEST) ' tiny-half.txt > splittable.txt
run "$SMC" sweep tiny.bn tiny-half.bltl -f splittable.txt --vary noise=0,0.01 --seed 5 \
  --simultaneous -t 'CS 0.1 0.9' -f two.txt
expect_rc 0
cut -d, -f1,2 out.txt | diff -u - <(printf '%s\n' value,test \
  '0,CHB 0.1 0.95' '0,CS 0.1 0.95' '0,CS 0.05 0.975' '0,WALD 0.3 0.05 0.025 0.025' \
  '0.01,CHB 0.1 0.95' '0.01,CS 0.1 0.95' '0.01,CS 0.05 0.975' '0.01,WALD 0.3 0.05 0.025 0.025') ||
  e2e_mismatch "the rows of the files' tests"

begin "--svg: well-formed, one mark per row and test, a screen's categories sorted by effect"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
# Over-expressing A makes C certain (1), B gives 1/2 (as row 0), C is on
# from the start (1): sorted by estimate, '-' first, then B, then A and C.
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.05 0.95' -t 'WALD 0.3 0.05 0.05 0.05' \
  --vary overexpress=A,B,C --seed 3 --svg screen.svg -o table.csv
expect_rc 0
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.05 0.95' --vary noise=0.001:0.1:3:log --seed 3 \
  --svg log.svg
expect_rc 0
python3 - screen.svg log.svg table.csv <<'PY' || e2e_mismatch "SVG"
import csv, sys
import xml.etree.ElementTree as ET
NS = "{http://www.w3.org/2000/svg}"
def groups(path):
    root = ET.parse(path).getroot()
    assert root.tag == NS + "svg", root.tag
    return root, {g.get("class"): g for g in root.iter(NS + "g") if g.get("class")}
root, g = groups(sys.argv[1])
cats = [t.text for t in g["categories"].iter(NS + "text")]
assert cats[0] == "-" and cats[1] == "B" and sorted(cats[2:]) == ["A", "C"], cats
est = g["estimates"]
assert est.find(NS + "title").text == "CS 0.05 0.95"
assert len(est.findall(NS + "circle")) == 4 and len(est.findall(NS + "line")) == 4
# Each dot at the row's observed fraction successes/samples (CS's estimate
# is its interval's midpoint), each bar the interval: y = a + b p, read off
# the bars, puts every dot at its fraction.
cs = {r["value"]: r for r in csv.DictReader(open(sys.argv[3])) if r["test"] == "CS 0.05 0.95"}
bars = [(float(l.get("y1")), float(l.get("y2"))) for l in est.findall(NS + "line")]
rows = [cs[c] for c in cats]
p0, p1 = float(rows[0]["lower"]), float(rows[-1]["upper"])
b = (bars[-1][1] - bars[0][0]) / (p1 - p0)
a = bars[0][0] - b * p0
for c, row, dot, bar in zip(cats, rows, est.findall(NS + "circle"), bars):
    f = int(row["successes"]) / int(row["samples"])
    assert abs(float(row["fraction"]) - f) < 1e-5, row
    assert abs(float(dot.get("cy")) - (a + b * f)) < 0.05, (c, dot.get("cy"), a + b * f)
    assert abs(bar[0] - (a + b * float(row["lower"]))) < 0.05, (c, bar)
marks = [t.text for t in g["decisions"].iter(NS + "text")]
assert marks == ["+"] * 4, marks
# The difference readings, in the categories' order: B changes nothing,
# A and C raise the probability from 1/2 to 1; row 0 has none.
diffs = [(t.text, t.get("class")) for t in g["differences"].iter(NS + "text")]
assert diffs == [("?", "undecided"), ("\u2191", "raises"), ("\u2191", "raises")], diffs
legend = " ".join(t.text for t in g["legend"].iter(NS + "text"))
assert "CS 0.05 0.95" in legend and "WALD 0.3 0.05 0.05 0.05" in legend, legend
def title(root):
    return [t.text for t in root.iter(NS + "text") if t.get("class") == "title"][0]
assert title(root) == ("tiny.bn: P(F<=10 C) over over-expression, CS 0.05 0.95, "
                       "WALD 0.3 0.05 0.05 0.05"), title(root)
# The unmodified model's estimate (row 0, 1/2) as a level line across the
# plot, at the height of row 0's dot.
ref = g["reference"].find(NS + "polyline").get("points").split()
assert len(ref) == 2 and ref[0].split(",")[1] == ref[1].split(",")[1], ref
row0 = g["estimates"].findall(NS + "circle")[0]
assert abs(float(ref[0].split(",")[1]) - float(row0.get("cy"))) < 0.01, (ref, row0.get("cy"))
root, g = groups(sys.argv[2])
assert [t.text for t in g["log-ticks"].iter(NS + "text")] == ["0.001", "0.01", "0.1"]
assert title(root).startswith("tiny.bn: P(F<=10 C) over noise, CS 0.05 0.95"), title(root)
assert "reference" not in g
assert len(g["estimates"].findall(NS + "circle")) == 3 and "differences" not in g
PY

begin "--decide: each screen row samples on to raises, lowers or within +-D; --max-samples: undecided (3)"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
# Every knock-out of tiny.bn takes F<=10 C from 1/2 to 0; each interval
# holds its exact difference.
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.05 0.95' --vary 'knockout=*' --seed 3 \
  --decide --diff-delta 0.05
expect_rc 0
check_rows knockout out.txt > checked.txt || { cat checked.txt; e2e_mismatch "--decide: exact"; }
grep ',B - A,' out.txt | cut -d, -f1,6 | diff -u - <(printf '%s\n' A,lowers B,lowers C,lowers) ||
  e2e_mismatch "--decide: knock-out readings"
# Knocking out C leaves F<=10 (B & !A) as it is: within +-D, the mark '='.
run "$SMC" sweep tiny.bn -e 'F<=10 (B & !A)' -t 'CHB 0.05 0.9' --vary knockout=C --seed 2 \
  --noise 0.05 --decide --diff-delta 0.05 --svg within.svg
expect_rc 0
sed -n 4p out.txt | grep -q '^C,B - A,0,.*,within,,[0-9]*,$' || e2e_mismatch "--decide: within"
grep -q '<text[^>]*class="within"[^>]*>=</text>' within.svg || e2e_mismatch "--decide: SVG mark"
grep -q 'B - A: ↑ raises, ↓ lowers, = within, ? undecided' within.svg ||
  e2e_mismatch "--decide: SVG legend"
run "$SMC" sweep tiny.bn -e 'F<=10 (B & !A)' -t 'CHB 0.05 0.9' --vary knockout=C --seed 2 \
  --noise 0.05 --decide --diff-delta 0.01 --max-samples 300 --json
expect_rc 3
tail -n 1 out.txt | grep -q '"test":"B - A".*"decision":"undecided","successes":null,"samples":300,' ||
  e2e_mismatch "--decide: a capped row"

begin "errors: one line, status 1, before any sample"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
printf '# nothing here\n\n' > comments.txt
printf 'CS 0.05 0.9\n# the next test lacks its coverage\nCHB 0.05\n' > bad.txt
printf 'CS 0.05 0.9\n' > good.txt
printf '@model tiny.bn\n@noise 0.1\n' > settings.bn
cp tiny.bn tiny-half.bltl good.txt settings.bn "$E2E_ROOT/"
while IFS='|' read -r args message; do
  eval "run \"\$SMC\" sweep $args"
  expect_rc 1
  expect_out < /dev/null
  printf '%s\n' "$message" | expect_err
done <<'CASES'
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise|smc: --vary 'noise': expected PARAMETER=VALUES
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary rate=0.1|smc: --vary 'rate=0.1': unknown parameter 'rate' (noise, 'noise NODE', steps, knockout or overexpress)
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0,1.5|smc: --vary 'noise=0,1.5': a noise rate must be from 0 to 1
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0,x|smc: --vary 'noise=0,x': 'x' is not a number
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0:0.1:0|smc: --vary 'noise=0:0.1:0': expected START:STOP:COUNT[:log] with a whole COUNT from 1 to 10000
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0:0.1:3:log|smc: --vary 'noise=0:0.1:3:log': a log-spaced range needs START and STOP above 0
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary knockout=Q|smc: --vary: unknown node 'Q'
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary knockout=A,B,A|smc: --vary 'knockout=A,B,A': 'A' is named twice
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary 'knockout=*,C'|smc: --vary 'knockout=*,C': 'C' is named twice
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary overexpress=B --fix B=0|smc: --vary 'overexpress=B': --fix holds 'B' at 0: leave it out of the screen or of --fix
tiny.bn tiny-half.bltl -t 'CS 0.1 0x1p-1' --vary noise=0,0.1 --simultaneous|smc: -t: CS 0.1 0x1p-1 : must have 0 < c < 1
tiny.bn tiny-half.bltl -t 'CHB 0.1 1.5' --vary noise=0,0.1 --simultaneous|smc: -t: CHB 0.1 1.5 : must have c < 1
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary 'noise b=0.1'|smc: --vary: unknown node 'b' (did you mean 'B'?)
tiny.bn tiny-half.bltl --vary noise=0|smc: no test: give -t TEST or -f TESTFILE
tiny.bn tiny-half.bltl -f missing.txt --vary noise=0|smc: cannot open testfile: missing.txt
tiny.bn tiny-half.bltl -f comments.txt -f comments.txt --vary noise=0|smc: no test in 'comments.txt', 'comments.txt'
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' -f bad.txt --vary noise=0|smc: bad.txt:3: CHB 0.05: missing the coverage probability
tiny.bn tiny-half.bltl -f bad.txt --vary noise=0 --simultaneous|smc: bad.txt:3: CHB 0.05: missing the coverage probability
tiny.bn tiny-half.bltl -t '# CS' --vary noise=0|smc: -t '# CS': no test in the text
tiny.bn tiny-half.bltl -t 'CHB 0.05' --vary noise=0|smc: -t: CHB 0.05: missing the coverage probability
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9'|smc: --vary is required
tiny.bn -e 'F<=10 Q' -t 'CS 0.05 0.9' --vary noise=0|smc: -e:1:7: unknown variable 'Q': the trace has no such column
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0 -o tiny.bn|smc: tiny.bn: the table would replace the model file
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0 --svg tiny.bn|smc: tiny.bn: the picture would replace the model file
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0 -o x.csv --svg x.csv|smc: -o and --svg name the same file
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0 -o tiny-half.bltl|smc: tiny-half.bltl: the table would replace the property file
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0 --svg ./tiny-half.bltl|smc: ./tiny-half.bltl: the picture would replace the property file
tiny.bn tiny-half.bltl -f good.txt --vary noise=0 -o good.txt|smc: good.txt: the table would replace the test file
tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' -f good.txt --vary noise=0 --svg good.txt|smc: good.txt: the picture would replace the test file
settings.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0 -o tiny.bn|smc: tiny.bn: the table would replace the model file
settings.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary noise=0 --svg settings.bn|smc: settings.bn: the picture would replace the model file
tiny.bn tiny-half.bltl -t 'CS 0.1 0.9' --seed 1 --vary 'steps=0.4:10:2:log' --svg log.svg -o log.csv|smc: --vary 'steps=0.4:10:2:log': a log-spaced range of steps needs every value to round to at least 1 step
tiny.bn tiny-half.bltl -t 'CS 0.1 0.9' --seed 1 --vary 'steps=1:.09:17:log' --svg log.svg -o log.csv|smc: --vary 'steps=1:.09:17:log': a log-spaced range of steps needs every value to round to at least 1 step
CASES
# No refused sweep leaves an output or a new file behind.
ls -A | grep -E '\.tmp$|^log\.|^x\.csv$' && e2e_mismatch "files left by a refused sweep"
# No refused output touched an input.
for f in tiny.bn tiny-half.bltl good.txt settings.bn; do
  cmp -s "$f" "$E2E_ROOT/$f" || e2e_mismatch "$f was changed"
done

begin "warnings: a screen leaves out the nodes --fix holds at the other value; a horizon past the runs"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.1 0.9' --vary 'knockout=*' --fix A=1 --seed 1
expect_rc 0
cut -d, -f1,2 out.txt | diff -u - <(printf '%s\n' value,test '-,CS 0.1 0.9' 'B,CS 0.1 0.9' \
  'B,B - A' 'C,CS 0.1 0.9' 'C,B - A') || e2e_mismatch "the rows without A"
expect_line "^smc: warning: --vary 'knockout=\*': 'A' is left out, as --fix holds it at 1$" err.txt
# F<=10 C looks up to step 10: past the horizon of a row, as check warns.
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.1 0.9' --vary knockout=B --steps 5 --seed 1
expect_rc 0
expect_line "^smc: warning: the property looks up to step 10, past the runs' last step 5; it is judged on steps 0 to 5 only$" err.txt
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.1 0.9' --vary steps=2,5,20 --seed 1
expect_rc 0
expect_line "^smc: warning: the property looks up to step 10, past the runs' last step in the rows of steps 2, 5; each is judged on its own steps only$" err.txt
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.1 0.9' --vary steps=10,20 --seed 1
grep -q warning err.txt && e2e_mismatch "a warning for rows that reach the horizon"

begin "the model is read once: from a pipe, the same table as from its file"
cp "$EX/tiny.bn" "$EX/tiny-half.bltl" .
run "$SMC" sweep tiny.bn tiny-half.bltl -t 'CS 0.05 0.9' --vary 'knockout=*' --seed 3
expect_rc 0
mv out.txt file.txt
mv err.txt file-err.txt
run "$SMC" sweep <(cat tiny.bn) tiny-half.bltl -t 'CS 0.05 0.9' --vary 'knockout=*' --seed 3
expect_rc 0
expect_out < file.txt
expect_err < file-err.txt

finish
