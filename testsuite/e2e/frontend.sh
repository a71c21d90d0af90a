#!/usr/bin/env bash
# The command line and the test file, through the real smcrun: the usage
# text, the test file's lines, the keyword lookup and the start-up errors.
source "$(dirname "$0")/lib.sh"

# The usage text, line by line; blanks at the ends of lines 2 and 11 are
# part of it.
usage_text() {
  printf '%s\n' \
    '' \
    'Usage: smcrun <testfile> <BooleanNet-modelfile> <checker> <property> <trace> ' \
    '' \
    'where:' \
    '      <testfile> is a sequence of test specifications;' \
    '      <BooleanNet-modelfile> is the file name of the BooleanNet model;' \
    '      <checker> is the file name of the trace checker executable;' \
    '      <property> is the file name of the BLTL property to check;' \
    '      <trace> is the name of the trace file computed by BooleanNet.' \
    '' \
    'Available test specifications: ' \
    '' \
    'Hypothesis test:' \
    " Lai's test: Lai <theta> <cost per sample>" \
    ' Bayes Factor test: BFT <theta> <threshold T> <alpha> <beta>' \
    ' Sequential Probability Ratio Test: SPRT <theta> <threshold T> <indifference region delta>' \
    ' Bayes Factor test with indifference region: BFTI <theta> <threshold T> <alpha> <beta> <indifference region delta>' \
    " Wald's test by error probabilities: WALD <theta> <indifference region delta> <type I error alpha> <type II error beta>" \
    '' \
    'Estimation methods:' \
    ' Chernoff-Hoeffding bound: CHB <delta> <coverage probability>' \
    ' Bayesian estimation: BEST <delta> <coverage probability> <alpha> <beta>' \
    ' Confidence sequence: CS <delta> <coverage probability>' \
    '' \
    "Empty lines and lines beginning with '#' are ignored." \
    ''
}

[ "$(usage_text | wc -l)" = 26 ] || { echo "usage_text is not 26 lines"; exit 2; }

# The worked SPRT case: every sample a success accepts at the 12th.
ACCEPT12='SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12'

# --- The command line -------------------------------------------------

for args in "" "a b c d" "a b c d e f"; do
  begin "$(echo "$args" | wc -w) arguments print the whole usage text on standard output"
  # shellcheck disable=SC2086  # the words are the arguments
  run "$SMCRUN" $args
  expect_rc 1
  expect_out < <(usage_text)
  expect_err < /dev/null
done

begin "a test file that does not exist: the path as typed"
run "$SMCRUN" ./no/such/../tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Error: cannot open testfile: ./no/such/../tests.txt
ERR

begin "a test file that opens but cannot be read (a folder) is an error, not an empty file"
mkdir folder
STUB_LOG=$CASE/log run "$SMCRUN" folder model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Error: cannot read testfile: folder
ERR
[ ! -e log ] || e2e_mismatch "no tool may run"

# --- Help and version ------------------------------------------------

# The version is the CMake project version.
VERSION=$(sed -n 's/^project(smc VERSION \([0-9.]*\) .*/\1/p' "$SMC_SOURCE_DIR/CMakeLists.txt")
[ -n "$VERSION" ] || { echo "no project version in CMakeLists.txt"; exit 2; }
MORE='More in the manual pages smcrun(1) and smcrun_par(1): see man smcrun.'

begin "--help alone: the usage text, then where to read more, status 0"
STUB_LOG=$CASE/log run "$SMCRUN" --help
expect_rc 0
{ usage_text; echo "$MORE"; } | expect_out
expect_err < /dev/null
[ ! -e log ] || e2e_mismatch "no tool may run"

begin "--version alone: the program name and the project version, status 0"
run "$SMCRUN" --version
expect_rc 0
echo "smcrun $VERSION" | expect_out
expect_err < /dev/null

while IFS='|' read -r args why <&3; do
  begin "$why: the usage text, status 1"
  # shellcheck disable=SC2086  # the words are the arguments
  run "$SMCRUN" $args
  expect_rc 1
  expect_out < <(usage_text)
  expect_err < /dev/null
done 3<<'CASES'
--help extra|--help with another argument
--version --help|two options
-h|an option that is not known
--Help|options are matched exactly
CASES

# --- Files without tests ----------------------------------------------

while IFS='|' read -r content why <&3; do
  begin "no test ($why): nothing runs, status 0"
  printf '%b' "$content" > tests.txt
  STUB_LOG=$CASE/log run "$SMCRUN" tests.txt model.sh ./chk prop trace
  expect_rc 0
  expect_out <<'OUT'
No test requested - exiting ...
OUT
  expect_err < /dev/null
  [ ! -e log ] || e2e_mismatch "the simulator ran"
done 3<<'CASES'
|an empty file
\n\n\n|only empty lines
  \n\t \n \r\n|only blanks, tabs and a CR
# comment\n#\n|only comments
\n   \n# comment\n  #SPRT 0.5 10 0.1|blank, comment, blank-led #SPRT, no final newline
CASES

# --- Comments, keyword case and white space ---------------------------

begin "comments are skipped even when they hold a bad test"
tests "   # a blank-led comment" "#SPRT 0.5 1 0.1" "	#tab-led" "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<OUT
$ACCEPT12
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null

while IFS='|' read -r line label why <&3; do
  begin "label of '$line': $why"
  tests "$line"
  model 'echo 51 > "$1"'
  run "$SMCRUN" tests.txt model.sh ./chk prop trace
  expect_rc 0
  expect_out <<OUT
$label: Accept Null hypothesis, successes = 12, samples = 12
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
  expect_err < /dev/null
done 3<<'CASES'
sprt 0.5 100 0.1|sprt 0.5 100 0.1|lower case is kept in the label
   Sprt 0.50 100.0 0.10 extra words|Sprt 0.5 100 0.1|blanks, number spellings and trailing words dropped
SPRT	0.5	1e2	0.1|SPRT 0.5 100 0.1|tabs separate the words
CASES

# --- Unknown first words ----------------------------------------------

while IFS='|' read -r line why <&3; do
  begin "unknown first word ($why)"
  tests "$line"
  STUB_LOG=$CASE/log run "$SMCRUN" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_err < <(printf 'Test unknown: %s\n' "$line")
  [ ! -e log ] || e2e_mismatch "the simulator ran"
done 3<<'CASES'
SPRT2 0.5 100 0.1|a longer word
SPRT,0.9 100 0.1|no blank after the keyword
   bogus 1 2|the line as read, leading blanks kept
CASES

begin "two good tests, then an unknown third: no sample drawn"
tests "SPRT 0.5 100 0.1" "sprt 0.5 10 0.1" "SPRT2 0.5 10 0.1"
STUB_LOG=$CASE/log run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Test unknown: SPRT2 0.5 10 0.1
ERR
[ ! -e log ] || e2e_mismatch "the simulator ran"

# --- Parameter errors -------------------------------------------------

while IFS='|' read -r line message why <&3; do
  begin "parameter error ($why)"
  tests "$line" "bogus line after it"
  STUB_LOG=$CASE/log run "$SMCRUN" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_err < <(printf '%s%s\n' "$line" "$message")
  [ ! -e log ] || e2e_mismatch "the simulator ran"
done 3<<'CASES'
SPRT 0.5 1 0.1| : must have T > 1|bad line 1 is reported, not the unknown line 2
  sprt 0.5 1 0.7 extra| : must have T > 1|the line as read, checks in order
SPRT 1.2 10 0.1| : must have 0 < theta < 1|theta out of range
SPRT 0.5 10 0.5| : must have 0 < delta < 0.5|delta out of range
SPRT 0.3 10 0.3| : indifference region borders 0 or 1|region touching 0
SPRT| : must have T > 1|no numbers at all
SPRT 0.5 100| : must have 0 < delta < 0.5|a missing number is 0
SPRT 0.5 abc 0.1| : must have T > 1|a malformed number is 0
SPRT 0.5 100 1e-17| : indifference region too narrow for double precision|theta -+ delta round to theta
BFT 0.5 100 1e6 1e6| : prior probability of H_1 is not a number|a prior GSL cannot evaluate
BFTI 0.5 100 1e6 1e6 1e-17| : prior probability of H_1 is not a number|the same for BFTI
CASES

begin "a test file larger than 1 GiB: one error line, nothing read"
truncate -s 1025M big.txt
STUB_LOG=$CASE/log run "$SMCRUN" big.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
Error: testfile too large: big.txt
ERR
[ ! -e log ] || e2e_mismatch "no tool may run"
rm -f big.txt

begin "a bad second test after a good first one: no result for the first"
tests "SPRT 0.5 1.1 0.1" "SPRT 0.5 10 0" "bogus"
STUB_LOG=$CASE/log run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
SPRT 0.5 10 0 : must have 0 < delta < 0.5
ERR
[ ! -e log ] || e2e_mismatch "the simulator ran"

# --- Line ends --------------------------------------------------------

begin "a last line without newline is a test like any other"
printf '# first\nSPRT 0.5 100 0.1' > tests.txt
model 'echo 51 > "$1"'
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<OUT
$ACCEPT12
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null

begin "a bad last line without newline is reported as it stands"
printf 'SPRT 0.5 100 0.1\nSPRT 0.5 1 0.1' > tests.txt
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
SPRT 0.5 1 0.1 : must have T > 1
ERR

begin "CR LF lines: the CR is white space, the label drops it"
printf '# comment\r\n\r\nSPRT 0.5 100 0.1\r\n' > tests.txt
model 'echo 51 > "$1"'
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<OUT
$ACCEPT12
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null

# The line as read keeps its CR, and so do the messages that quote it.
begin "CR LF lines: an unknown word is reported with its CR"
printf 'SPRT 0.5 100 0.1\r\nbogus 1\r\n' > tests.txt
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err < <(printf 'Test unknown: bogus 1\r\n')

begin "CR LF lines: a parameter error quotes the line with its CR"
printf 'SPRT 0.5 1 0.1\r\n' > tests.txt
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 1
expect_out < /dev/null
expect_err < <(printf 'SPRT 0.5 1 0.1\r : must have T > 1\n')

finish
