#!/usr/bin/env bash
# The serial sampling loop and the tool protocol, through the real smcrun.
source "$(dirname "$0")/lib.sh"

begin "every sample a success: SPRT accepts at the 12th"
tests "SPRT 0.5 100 0.1"
model 'echo 51 > "$1"'
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_out <<'OUT'
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null

finish
