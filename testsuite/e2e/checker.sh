#!/usr/bin/env bash
# The bundled trace checker: its command line on its own, then the serial
# driver with the real bltlcheck and stub models that write known traces.
source "$(dirname "$0")/lib.sh"

if [ -z "${BLTLCHECK:-}" ]; then
  echo "BLTLCHECK is not set"
  exit 1
fi

begin "no arguments: usage, exit 2"
run "$BLTLCHECK"
expect_rc 2
expect_out < /dev/null
expect_err <<'ERR'
bltlcheck: usage: bltlcheck <property> [<trace>]
ERR

begin "three arguments: usage, exit 2"
run "$BLTLCHECK" a b c
expect_rc 2
expect_err <<'ERR'
bltlcheck: usage: bltlcheck <property> [<trace>]
ERR

begin "--help prints the help on standard output, exit 0"
run "$BLTLCHECK" --help
expect_rc 0
expect_err < /dev/null
expect_out <<'OUT'
Usage: bltlcheck <property> [<trace>]
Checks a bounded temporal (BLTL) property on one simulation trace.

  bltlcheck <property> <trace>  exit 51 if the property holds on the trace, 52 if not
  bltlcheck <property>          check the property alone and print it fully parenthesised
  bltlcheck --help              print this help
  bltlcheck --version           print the version

Any error is one message on standard error and exit status 2.
See bltlcheck(1) for the trace format and the property language.
OUT

begin "--version prints the project version, exit 0"
version=$(sed -n 's/^#define SMC_VERSION "\(.*\)"$/\1/p' "$SMC_BUILD_DIR/generated/Version.h")
[ -n "$version" ] || e2e_mismatch "no SMC_VERSION in the build's Version.h"
run "$BLTLCHECK" --version
expect_rc 0
expect_err < /dev/null
expect_out <<OUT
bltlcheck $version
OUT

begin "an option with a trace is a property file name as before"
printf 'p\n' > prop.bltl
run "$BLTLCHECK" --help trace.csv
expect_rc 2
expect_err <<'ERR'
bltlcheck: --help: cannot open: No such file or directory
ERR

begin "one argument prints the property fully parenthesised"
printf '# eventually p, while x stays low\nx < 3 U<=10 p & !X q -> G[1,2] "F"\n' > prop.bltl
run "$BLTLCHECK" prop.bltl
expect_rc 0
expect_out <<'OUT'
((((x < 3) U[0,10] p) & (!(X q))) -> (G[1,2] "F"))
OUT
expect_err < /dev/null

begin "the printed form is read back as the same property"
printf 'a - -b * 2 >= 1e-3 | F[0.5,7] X c\n' > prop.bltl
run "$BLTLCHECK" prop.bltl
cp out.txt again.bltl
run "$BLTLCHECK" again.bltl
expect_rc 0
diff -u again.bltl out.txt > diff.txt || e2e_mismatch "the printed form changed"

begin "a syntax error names file, line and column, with a caret"
printf 'F<=10 (p &\n  (q | r)\n' > prop.bltl
run "$BLTLCHECK" prop.bltl
expect_rc 2
expect_out < /dev/null
expect_err <<'ERR'
bltlcheck: prop.bltl:3:1: expected ')' to match the '(' at 1:7, found the end of the property
ERR

begin "a type error points at the operator"
printf 'G<=1 (\n\t(a & b) + 1 > 0)\n' > prop.bltl
run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 2
expect_err <<'ERR'
bltlcheck: prop.bltl:2:10: the left operand of '+' is a formula; it must be a number
	(a & b) + 1 > 0)
	        ^
ERR

begin "a missing property file"
run "$BLTLCHECK" nope.bltl trace.csv
expect_rc 2
expect_err <<'ERR'
bltlcheck: nope.bltl: cannot open: No such file or directory
ERR

begin "the property holds: exit 51, no output"
printf 'F<=2 p\n' > prop.bltl
printf 'time,p\n0,0\n1.5,0\n2,1\n' > trace.csv
run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 51
expect_out < /dev/null
expect_err < /dev/null

begin "the property does not hold: exit 52, no output"
printf 'F<=1.9 p\n' > prop.bltl
printf 'time,p\n0,0\n1.5,0\n2,1\n' > trace.csv
run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 52
expect_out < /dev/null
expect_err < /dev/null

begin "a missing trace file"
printf 'p\n' > prop.bltl
run "$BLTLCHECK" prop.bltl missing.csv
expect_rc 2
expect_err <<'ERR'
bltlcheck: missing.csv: cannot open: No such file or directory
ERR

begin "an unknown variable is an error of the property file"
printf 'p &\n  F<=1 qq\n' > prop.bltl
printf 'time,p\n0,1\n' > trace.csv
run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 2
expect_err <<'ERR'
bltlcheck: prop.bltl:2:8: unknown variable 'qq': the trace has no such column
  F<=1 qq
       ^
ERR

begin "a malformed trace line that the verdict needs"
printf 'G<=10 p\n' > prop.bltl
printf 'time,p\r\n0,1\r\n1,1\r\n2, x1\r\n' > trace.csv
run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 2
expect_err <<'ERR'
bltlcheck: trace.csv:4:4: expected a finite number in column 'p', found 'x1'
2, x1
   ^
ERR

begin "decreasing time"
printf 'G<=10 p\n' > prop.bltl
printf 'time,p\n0,1\n2,1\n1,1\n' > trace.csv
run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 2
expect_err <<'ERR'
bltlcheck: trace.csv:4:1: time decreases: 1 after 2
1,1
^
ERR

begin "a trace without data lines"
printf 'p\n' > prop.bltl
printf '# made by hand\ntime,p\n\n' > trace.csv
run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 2
expect_err <<'ERR'
bltlcheck: trace.csv:2: the trace has a header but no data line
ERR

begin "a line that the verdict does not need is not checked"
printf 'F<=1 p\n' > prop.bltl
printf 'time,p\n0,0\n1,1\n2,garbage\n' > trace.csv
run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 51
expect_err < /dev/null

# The limits are 1 GiB; the tests lower them to reach them quickly.
begin "an endless trace line (/dev/zero) is refused at the line limit"
printf 'G<=10 p\n' > prop.bltl
BLTLCHECK_TEST_INPUT_LIMIT=65536 run "$BLTLCHECK" prop.bltl /dev/zero
expect_rc 2
expect_out < /dev/null
expect_err <<'ERR'
bltlcheck: /dev/zero:1: the line is longer than the limit of 64 KiB
ERR

begin "a long trace line after the rows that decide the verdict is never read"
printf 'F<=1 p\n' > prop.bltl
{ printf 'time,p\n0,1\n'; head -c 100000 /dev/zero; } > trace.csv
BLTLCHECK_TEST_INPUT_LIMIT=65536 run "$BLTLCHECK" prop.bltl trace.csv
expect_rc 51
expect_err < /dev/null

begin "a property file past the limit"
BLTLCHECK_TEST_INPUT_LIMIT=1024 run "$BLTLCHECK" /dev/zero trace.csv
expect_rc 2
expect_out < /dev/null
expect_err <<'ERR'
bltlcheck: /dev/zero: the file is larger than the limit of 1 KiB
ERR

begin "the driver with bltlcheck: every trace satisfies the property"
tests "SPRT 0.5 100 0.1"
printf 'F<=5 (x > 2.5)\n' > prop.bltl
model 'printf "time,x\n0,0\n2,1.5\n4,3\n" > "$1"'
run "$SMCRUN" tests.txt model.sh "$BLTLCHECK" prop.bltl trace.csv
expect_rc 0
expect_out <<'OUT'
SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null

begin "the driver with bltlcheck: no trace satisfies the property"
tests "SPRT 0.5 100 0.1"
printf 'F<=3 (x > 2.5)\n' > prop.bltl
model 'printf "time,x\n0,0\n2,1.5\n4,3\n" > "$1"'
run "$SMCRUN" tests.txt model.sh "$BLTLCHECK" prop.bltl trace.csv
expect_rc 0
expect_out <<'OUT'
SPRT 0.5 100 0.1: Reject Null hypothesis, successes = 0, samples = 12
Elapsed cpu time: <t>
Elapsed wall time: <t>
OUT
expect_err < /dev/null

begin "the driver with bltlcheck: a malformed trace stops the run"
tests "SPRT 0.5 100 0.1"
printf 'G<=5 x >= 0\n' > prop.bltl
model 'printf "time,x\n0,0\n1\n" > "$1"'
run "$SMCRUN" tests.txt model.sh "$BLTLCHECK" prop.bltl trace.csv
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
bltlcheck: trace.csv:3:2: expected 2 fields as in the header, found 1
1
 ^
Error: unknown return code from trace checker - return code: 512
ERR

finish
