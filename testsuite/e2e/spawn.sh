#!/usr/bin/env bash
# How smcrun and smcrun_par start their tools, with no shell in between:
# the interpreter that SMC_PYTHON names (a path outside PATH, a path with a
# blank, a name looked for on PATH, one that is missing or cannot be run),
# python3 where PATH has no python,
# the driver's own line for a tool that cannot be started with the shell's
# codes 127 and 126, and a checker script without a "#!" line.
source "$(dirname "$0")/lib.sh"
: "${SMCRUN_PAR:?}"
ulimit -c 0
export OMP_NUM_THREADS=2

# PROGRAM is the binary, NAME the name that starts its own lines, TRACE the
# extended regular expression for the trace (and seed) arguments of its
# simulator command line.
use() {
  if [ "$1" = smcrun ]; then
    PROGRAM=$SMCRUN NAME=smcrun TRACE='trace'
  else
    PROGRAM=$SMCRUN_PAR NAME=smcrun_par TRACE='_[01]trace [0-9]+'
  fi
}

# Quotes a text for use in an extended regular expression.
regex() { printf '%s' "$1" | sed 's/[][\.*^$(){}?+|/]/\\&/g'; }

# Standard error must hold one driver line matching the extended regular
# expression, after the start line that names the tool (one per thread that
# tried to start it: in smcrun_par the other thread may have tried too, and
# its line may even come after the driver's, which ends without a newline),
# and nothing else.
expect_start_failure() {
  local start=$1 error=$2 rest
  rest=$(cat err.txt)
  rest=${rest//"$start"$'\n'/}
  rest=${rest//"$start"/}
  grep -q -x -F -- "$start" err.txt && [ "$(printf '%s\n' "$rest" | wc -l)" = 1 ] &&
    printf '%s\n' "$rest" | grep -E -q -x -- "$error" ||
    { e2e_mismatch "the line '$start', then one line matching '$error' expected"; cat err.txt; }
}

# Standard error must be one line matching the extended regular expression.
expect_only_line() {
  [ "$(wc -l < err.txt)" = 1 ] && grep -E -q -x -- "$1" err.txt ||
    { e2e_mismatch "the one line '$1' expected"; cat err.txt; }
}

# An interpreter of the user's own: the stub python under another name,
# logging each call in interp.log of the case.
interpreter() {
  mkdir -p "$(dirname "$1")"
  printf '#!/bin/sh\necho "$*" >> "%s/interp.log"\nexec /bin/sh "$@"\n' "$CASE" > "$1"
  chmod +x "$1"
}

expect_calls() {
  local n=0
  [ -e "$1" ] && n=$(wc -l < "$1")
  [ "$n" "$2" "$3" ] || e2e_mismatch "$1 has $n calls, expected $2 $3"
}

for p in smcrun smcrun_par; do
  use "$p"

  begin "$p: SMC_PYTHON names an interpreter outside PATH, in a folder with a blank"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  interpreter "$CASE/my interp/py"
  export STUB_LOG=$CASE/stub.log
  SMC_PYTHON="$CASE/my interp/py" run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 0
  expect_line '^SPRT 0\.5 1\.1 0\.1: Accept Null hypothesis, successes = [12], samples = [12]$'
  expect_err < /dev/null
  expect_calls interp.log -ge 1
  expect_calls stub.log -eq 0
  expect_line "^model\.sh $TRACE\$" interp.log

  begin "$p: SMC_PYTHON names a program looked for on PATH"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  interpreter "$CASE/bin/mypython"
  export STUB_LOG=$CASE/stub.log
  PATH="$CASE/bin:$PATH" SMC_PYTHON=mypython run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 0
  expect_err < /dev/null
  expect_calls interp.log -ge 1
  expect_calls stub.log -eq 0

  begin "$p: an empty SMC_PYTHON is python from PATH"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  export STUB_LOG=$CASE/stub.log
  SMC_PYTHON= run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 0
  expect_err < /dev/null
  expect_calls stub.log -ge 1

  # A system with Python 3 alone (Debian's python3, no python): with no
  # SMC_PYTHON and no python on PATH the drivers run python3, and their
  # messages name it. PATH holds nothing else, so the checker uses the
  # shell's builtins only.
  while IFS='|' read -r steps rc why <&3; do
    begin "$p: no python on PATH, but python3: $why"
    tests "SPRT 0.5 1.1 0.1"
    model "$steps"
    checker 'read -r code < "$2"; exit "$code"'
    interpreter "$CASE/only/python3"
    run env -u SMC_PYTHON PATH="$CASE/only" "$PROGRAM" tests.txt model.sh ./chk prop trace
    expect_rc "$rc"
    expect_calls interp.log -ge 1
    expect_line "^model\.sh $TRACE\$" interp.log
    if [ "$rc" = 0 ]; then
      expect_err < /dev/null
    else
      expect_only_line "Error: system\(\) call to BooleanNet unsuccessful: python3 model\.sh $TRACE"
    fi
  done 3<<'ROWS'
echo 51 > "$1"|0|python3 runs the model
exit 1|1|the failure names python3 as run
ROWS

  begin "$p: python and python3 both on PATH: python, as always"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  checker 'read -r code < "$2"; exit "$code"'
  interpreter "$CASE/only/python3"
  cp "$E2E_ROOT/bin/python" "$CASE/only/python"
  export STUB_LOG=$CASE/stub.log
  run env -u SMC_PYTHON PATH="$CASE/only" "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 0
  expect_calls stub.log -ge 1
  expect_calls interp.log -eq 0

  begin "$p: neither python nor python3 on PATH: python not found, 127, as before"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  mkdir empty
  run env -u SMC_PYTHON PATH="$CASE/empty" "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_start_failure "$NAME: python: not found" \
    "Error: system\(\) call to BooleanNet unsuccessful: python model\.sh $TRACE"

  begin "$p: SMC_PYTHON names a missing interpreter: 127, and both lines name it"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  missing="$CASE/my interp/nopython"
  SMC_PYTHON=$missing run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_start_failure "$NAME: $missing: not found" \
    "Error: system\(\) call to BooleanNet unsuccessful: '$(regex "$missing")' model\.sh $TRACE"

  begin "$p: SMC_PYTHON names a file that cannot be executed: 126"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  interpreter "$CASE/py"
  chmod -x "$CASE/py"
  SMC_PYTHON=$CASE/py run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_start_failure "$NAME: $CASE/py: Permission denied" \
    "Error: system\(\) call to BooleanNet unsuccessful: $(regex "$CASE/py") model\.sh $TRACE"
  [ ! -e interp.log ] || e2e_mismatch "the interpreter must not have run"

  begin "$p: SMC_PYTHON names a missing program on PATH: not found, the name as given"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  SMC_PYTHON=no-such-python run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_start_failure "$NAME: no-such-python: not found" \
    "Error: system\(\) call to BooleanNet unsuccessful: no-such-python model\.sh $TRACE"

  begin "$p: a checker that does not exist: its line, then the wait status of 127"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  run "$PROGRAM" tests.txt model.sh ./missing prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_start_failure "$NAME: ./missing: not found" \
    'Error: unknown return code from trace checker - return code: 32512'

  begin "$p: a checker without execute permission: its line, then the wait status of 126"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  chmod -x chk
  run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_start_failure "$NAME: ./chk: Permission denied" \
    'Error: unknown return code from trace checker - return code: 32256'

  # Under valgrind the start is emulated by a fork, and the exec error that
  # sends such a script to the shell never reaches the driver; the unit
  # tests cover it there.
  if [ -z "${E2E_UNDER_VALGRIND:-}" ]; then
    begin "$p: a checker script without a #! line runs in the shell"
    tests "SPRT 0.5 1.1 0.1"
    model 'echo 51 > "$1"'
    printf 'echo "$#:$*" >> chk.log\nexit $(cat "$2")\n' > chk
    run "$PROGRAM" tests.txt model.sh ./chk prop trace
    expect_rc 0
    expect_line '^SPRT 0\.5 1\.1 0\.1: Accept Null hypothesis, successes = [12], samples = [12]$'
    expect_err < /dev/null
    expect_line "^2:prop ${TRACE% *}\$" chk.log
  fi

  begin "$p: arguments reach the tools as the words the message shows"
  tests "SPRT 0.5 1.1 0.1"
  model 'echo 51 > "$1"'
  checker 'printf "%s\n" "$@" > args; exit $(cat "$2")'
  run "$PROGRAM" tests.txt model.sh ./chk 'a;b $HOME *' trace
  expect_rc 0
  expect_err < /dev/null
  [ "$(sed -n 1p args)" = 'a;b $HOME *' ] && [ "$(wc -l < args)" = 2 ] ||
    { e2e_mismatch "the property name must reach the checker as one word"; cat args; }
done

finish
