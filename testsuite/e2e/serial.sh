#!/usr/bin/env bash
# The serial sampling loop and the tool protocol, through the real smcrun:
# cumulative counts, the order of result lines, every tool failure, and the
# quoting of awkward file names in the two command lines.
source "$(dirname "$0")/lib.sh"

# A model that follows a plan, one line per sample: a single word is written
# to the trace (a number, which the checker exits with, or kill), a line
# with blanks is run as shell code ($1 is the trace name). Past the end of
# the plan every sample succeeds. Every call is logged in sim.log.
plan() {
  printf '%s\n' "$@" > plan
  cat > model.sh <<'MODEL'
echo "$#:$*" >> sim.log
k=$(( $(cat count 2>/dev/null || echo 0) + 1 ))
echo $k > count
step=$(sed -n "${k}p" plan)
case $step in
  '') echo 51 > "$1" ;;
  *' '*) eval "$step" ;;
  *) echo "$step" > "$1" ;;
esac
MODEL
}

# The checker logs its arguments in chk.log and exits with the code that
# the trace holds; the word kill makes it kill itself, so that the driver
# sees a signal.
counting_checker() {
  checker 'echo "$#:$*" >> chk.log
c=$(cat "$2")
[ "$c" = kill ] && { kill -9 $$; exit 0; }
exit "$c"'
}

# Expects the named log to hold N lines (0: not to exist).
expect_calls() {
  local n=0
  [ -e "$1" ] && n=$(wc -l < "$1")
  [ "$n" = "$2" ] || e2e_mismatch "$1 has $n calls, expected $2"
}

# Starts a case with a planned model and the counting checker.
case_with() {
  begin "$1"
  shift
  plan "$@"
  counting_checker
}

TIMES='Elapsed cpu time: <t>
Elapsed wall time: <t>'

RUN=("$SMCRUN" tests.txt model.sh ./chk prop trace)

# --- Main paths ----------------------------------------------------------

case_with "every sample a success: SPRT accepts at the 12th"
tests "SPRT 0.5 100 0.1"
run "${RUN[@]}"
expect_rc 0
expect_out <<OUT
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
$TIMES
OUT
expect_err < /dev/null
expect_calls sim.log 12
expect_calls chk.log 12
# The model gets the trace name alone, the checker property and trace.
[ "$(sort -u sim.log)" = "1:trace" ] || e2e_mismatch "model arguments: $(sort -u sim.log)"
[ "$(sort -u chk.log)" = "2:prop trace" ] || e2e_mismatch "checker arguments: $(sort -u chk.log)"

case_with "every sample a failure: SPRT rejects at the 12th, no success counted" \
  52 52 52 52 52 52 52 52 52 52 52 52 52 52 52 52 52 52 52 52
tests "SPRT 0.5 100 0.1"
run "${RUN[@]}"
expect_rc 0
expect_out <<OUT
SPRT 0.5 100 0.1: Reject Null hypothesis, successes = 0, samples = 12
$TIMES
OUT
expect_err < /dev/null
expect_calls sim.log 12

# The five thresholds need 1, 2, 3, 5 and 12 straight successes: a first
# call with n other than 1, or n growing by other than 1, moves the counts.
case_with "the first sample is n = 1 and n grows by one; lines come in order of decision"
tests "SPRT 0.5 100 0.1" "SPRT 0.5 1.1 0.1" "SPRT 0.5 6 0.1" "SPRT 0.5 2 0.1" "SPRT 0.5 3 0.1"
run "${RUN[@]}"
expect_rc 0
expect_out <<OUT
SPRT 0.5 1.1 0.1: Accept Null hypothesis, successes = 1, samples = 1
SPRT 0.5 2 0.1: Accept Null hypothesis, successes = 2, samples = 2
SPRT 0.5 3 0.1: Accept Null hypothesis, successes = 3, samples = 3
SPRT 0.5 6 0.1: Accept Null hypothesis, successes = 5, samples = 5
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
$TIMES
OUT
expect_err < /dev/null
expect_calls sim.log 12

# One success weighs ln 1.5 = 0.405 either way: after the failure llr is
# -0.405, below -ln 1.4; then +0.81 > ln 2 at (4, 3) and 1.22 > ln 3 at (5, 4).
case_with "mixed outcomes: the counts are cumulative" 52 51 51 51 51
tests "SPRT 0.5 3 0.1" "SPRT 0.5 2 0.1" "SPRT 0.5 1.4 0.1"
run "${RUN[@]}"
expect_rc 0
expect_out <<OUT
SPRT 0.5 1.4 0.1: Reject Null hypothesis, successes = 0, samples = 1
SPRT 0.5 2 0.1: Accept Null hypothesis, successes = 3, samples = 4
SPRT 0.5 3 0.1: Accept Null hypothesis, successes = 4, samples = 5
$TIMES
OUT
expect_err < /dev/null

case_with "two tests deciding on the same sample print in file order"
tests "SPRT 0.5 120 0.1" "SPRT 0.5 1000 0.1" "SPRT 0.5 100 0.1"
run "${RUN[@]}"
expect_rc 0
expect_out <<OUT
SPRT 0.5 120 0.1: Accept Null hypothesis, successes = 12, samples = 12
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
SPRT 0.5 1000 0.1: Accept Null hypothesis, successes = 18, samples = 18
$TIMES
OUT
expect_err < /dev/null
expect_calls sim.log 18

# --- Simulator statuses --------------------------------------------------

for code in 0 2 3 125 128 255; do
  case_with "simulator exit code $code is accepted" "echo 51 > \"\$1\"; exit $code"
  tests "SPRT 0.5 1.1 0.1"
  run "${RUN[@]}"
  expect_rc 0
  expect_out <<OUT
SPRT 0.5 1.1 0.1: Accept Null hypothesis, successes = 1, samples = 1
$TIMES
OUT
  expect_err < /dev/null
done

# 126 and 127 are how the shell says that it could not run or find the
# interpreter: going on would check a stale trace on every sample.
for code in 1 126 127; do
  case_with "simulator exit code $code: unsuccessful, checker not run" "echo 51 > \"\$1\"; exit $code"
  tests "SPRT 0.5 1.1 0.1"
  run "${RUN[@]}"
  expect_rc 1
  expect_out < /dev/null
  expect_err <<'ERR'
Error: system() call to BooleanNet unsuccessful: python model.sh trace
ERR
  expect_calls sim.log 1
  expect_calls chk.log 0
done

case_with "no python on PATH (the shell's 127): unsuccessful, checker not run"
tests "SPRT 0.5 1.1 0.1"
mkdir nopath
run env PATH="$CASE/nopath" "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
# The shell's own "not found" comes first; the driver's line ends stderr.
tail -n 1 err.txt > err.last
diff -u - err.last > diff.txt <<'ERR' || { e2e_mismatch "last error line differs"; cat diff.txt; }
Error: system() call to BooleanNet unsuccessful: python model.sh trace
ERR
expect_calls chk.log 0

case_with "simulator killed by a signal: terminated abnormally, checker not run" \
  'kill -9 $$; exit 0'
tests "SPRT 0.5 1.1 0.1"
run "${RUN[@]}"
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Error: system() call to BooleanNet terminated abnormally: python model.sh trace
ERR
expect_calls chk.log 0

# --- Checker statuses ----------------------------------------------------

while read -r code status <&3; do
  case_with "checker exit code $code is unknown: the whole status $status" "$code"
  tests "SPRT 0.5 1.1 0.1"
  run "${RUN[@]}"
  expect_rc 1
  expect_out < /dev/null
  expect_err < <(echo "Error: unknown return code from trace checker - return code: $status")
  expect_calls sim.log 1
done 3<<'CASES'
0 0
1 256
50 12800
53 13568
255 65280
CASES

case_with "checker killed by a signal: terminated abnormally" kill
tests "SPRT 0.5 1.1 0.1"
run "${RUN[@]}"
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Error: system() call to trace checker terminated abnormally: ./chk prop trace
ERR

# --- A failure after a decision -----------------------------------------

while IFS='|' read -r step error <&3; do
  case_with "a tool failure after one test decided ($step)" 51 "$step"
  tests "SPRT 0.5 1.1 0.1" "SPRT 0.5 100 0.1"
  run "${RUN[@]}"
  expect_rc 1
  expect_out <<'OUT'
SPRT 0.5 1.1 0.1: Accept Null hypothesis, successes = 1, samples = 1
OUT
  expect_err < <(printf '%s\n' "$error")
  expect_calls sim.log 2
done 3<<'CASES'
exit 1|Error: system() call to BooleanNet unsuccessful: python model.sh trace
kill -9 $$; exit 0|Error: system() call to BooleanNet terminated abnormally: python model.sh trace
0|Error: unknown return code from trace checker - return code: 0
kill|Error: system() call to trace checker terminated abnormally: ./chk prop trace
CASES

# --- Awkward file names --------------------------------------------------

case_with "names with blanks, ';' and quotes are file names, not shell code"
tests "SPRT 0.5 1.1 0.1"
mv model.sh "my model.sh"
mv chk "my chk"
: > "it's prop"
# The checker also insists on getting exactly the two names.
sed -i '2i [ "$1" = "it'\''s prop" ] && [ "$2" = "out; touch injected" ] || exit 9' "my chk"
run "$SMCRUN" tests.txt "my model.sh" "./my chk" "it's prop" "out; touch injected"
expect_rc 0
expect_out <<OUT
SPRT 0.5 1.1 0.1: Accept Null hypothesis, successes = 1, samples = 1
$TIMES
OUT
expect_err < /dev/null
[ -e "out; touch injected" ] || e2e_mismatch "the trace file was not written under its name"
if [ -e injected ] || [ -e out ]; then e2e_mismatch "the trace name was run as shell code"; fi
expect_calls sim.log 1

while IFS='|' read -r model chk property trace step error <&3; do
  case_with "error messages show the quoted command: $error" "$step"
  tests "SPRT 0.5 1.1 0.1"
  [ "$model" = model.sh ] || mv -- model.sh "$model"
  [ "$chk" = ./chk ] || mv chk "$chk"
  run "$SMCRUN" tests.txt "$model" "$chk" "$property" "$trace"
  expect_rc 1
  expect_out < /dev/null
  expect_err < <(printf '%s\n' "$error")
done 3<<'CASES'
my model.sh|./chk|prop|trace|exit 1|Error: system() call to BooleanNet unsuccessful: python 'my model.sh' trace
model.sh|./chk|prop|t r;x|kill -9 $$; exit 0|Error: system() call to BooleanNet terminated abnormally: python model.sh 't r;x'
model.sh|./my chk||it's trace|kill|Error: system() call to trace checker terminated abnormally: './my chk' '' 'it'\''s trace'
m,o=d@e%l+1:x.sh|./chk|prop|trace|exit 1|Error: system() call to BooleanNet unsuccessful: python m,o=d@e%l+1:x.sh trace
model.sh|./chk|p-1_a.b/c|trace|kill|Error: system() call to trace checker terminated abnormally: ./chk p-1_a.b/c trace
-E.sh|./chk|prop|trace|exit 1|Error: system() call to BooleanNet unsuccessful: python ./-E.sh trace
model.sh|./chk|-p.bltl|-t|kill|Error: system() call to trace checker terminated abnormally: ./chk ./-p.bltl ./-t
-my model.sh|./chk|prop|-t r|exit 1|Error: system() call to BooleanNet unsuccessful: python './-my model.sh' './-t r'
CASES

# A model, property or trace name that begins with "-" reaches its tool as
# a file name, never as an option: the tools get ./ in front of it.
case_with "names that begin with - are files to the tools, not options"
tests "SPRT 0.5 1.1 0.1"
mv -- model.sh -E.sh
: > -p.bltl
run "$SMCRUN" tests.txt -E.sh ./chk -p.bltl -t.csv
expect_rc 0
expect_line '^SPRT 0\.5 1\.1 0\.1: Accept Null hypothesis, successes = 1, samples = 1$'
expect_err < /dev/null
[ "$(cat sim.log)" = "1:./-t.csv" ] || e2e_mismatch "model arguments: $(cat sim.log)"
[ "$(cat chk.log)" = "2:./-p.bltl ./-t.csv" ] || e2e_mismatch "checker arguments: $(cat chk.log)"
[ -e ./-t.csv ] || e2e_mismatch "the trace -t.csv was not written"

# --- SMC_SEED -------------------------------------------------------------

# Only a whole number from 0 to 4294967295 is a seed; anything else is an
# error line before any sample, in the serial program too.
while IFS='|' read -r value verdict <&3; do
  case_with "SMC_SEED='$value' is $verdict"
  tests "SPRT 0.5 1.1 0.1"
  SMC_SEED=$value run "${RUN[@]}"
  if [ "$verdict" = accepted ]; then
    expect_rc 0
    expect_err < /dev/null
  else
    expect_rc 1
    expect_out < /dev/null
    expect_err < <(echo "Error: SMC_SEED is not a whole number from 0 to 4294967295: $value")
    expect_calls sim.log 0
  fi
done 3<<'CASES'
0|accepted
4294967295|accepted
12345|accepted
4294967296|refused
-1|refused
abc|refused
|refused
 7|refused
1.5|refused
CASES

finish
