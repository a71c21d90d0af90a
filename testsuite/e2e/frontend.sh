#!/usr/bin/env bash
# The command line and the test file, through the real smcrun.
source "$(dirname "$0")/lib.sh"

begin "no arguments print the usage text on standard output"
run "$SMCRUN"
expect_rc 1
expect_err < /dev/null
expect_line '^Usage: smcrun <testfile> <BooleanNet-modelfile> <checker> <property> <trace> $'

begin "a file without tests starts no tool"
printf '\n   \n# comment\n  #SPRT 0.5 10 0.1' > tests.txt
STUB_LOG=$CASE/log run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<'OUT'
No test requested - exiting ...
OUT
[ ! -e log ] || e2e_mismatch "a tool ran"

finish
