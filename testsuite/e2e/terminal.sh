#!/usr/bin/env bash
# The live status line: shown on a terminal's standard error (a
# pseudo-terminal made by script(1)), erased before every result and error
# line, and absent when standard error is not a terminal.
source "$(dirname "$0")/lib.sh"
command -v script > /dev/null || skip "no script(1) (bsdutils) to make a terminal"

# Runs the command line under a pseudo-terminal; the terminal's output
# (standard output and standard error together) goes to tty.txt.
run_tty() {
  script -q -e -c "$*" /dev/null < /dev/null > tty.txt 2>&1
  RC=$?
}

esc=$(printf '\033')
cr=$(printf '\r')

begin "the status line shows counts and rate, and is erased before the result"
tests "CHB 0.1 0.9"
model 'sleep 0.008; echo 51 > "$1"'
run_tty "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 0
grep -a -q -E "samples [0-9]+, successes [0-9]+, [0-9]+\.[0-9] samples/s, decided 0/1" tty.txt ||
  e2e_mismatch "no status line on the terminal"
# The result line comes right after an erase sequence, alone on its line.
grep -a -q "${cr}${esc}\[KCHB 0.1 0.9: estimate = 1, successes = 116, samples = 116, C-H bound = 116${cr}\$" tty.txt ||
  e2e_mismatch "the result line must follow an erase, with nothing after it"
grep -a -q "^Elapsed cpu time: " tty.txt || e2e_mismatch "the report must start its own line"

begin "the status line is erased before an error line"
tests "CHB 0.1 0.9"
model 'n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n > count
sleep 0.008; [ $n -lt 80 ] || exit 1; echo 51 > "$1"'
run_tty "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 1
grep -a -q "${cr}${esc}\[KError: system() call to BooleanNet unsuccessful: python model.sh trace${cr}\$" tty.txt ||
  e2e_mismatch "the error line must follow an erase"

begin "the parallel program shows it too"
tests "CHB 0.1 0.9"
model 'sleep 0.008; echo 52 > "$1"'
OMP_NUM_THREADS=2 run_tty "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
expect_rc 0
grep -a -q -E "samples [0-9]*[02468], successes 0, " tty.txt || e2e_mismatch "no status line with even counts"

begin "no terminal, no status line: standard error stays empty"
tests "CHB 0.1 0.9"
model 'sleep 0.008; echo 51 > "$1"'
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_err < /dev/null

finish
