#!/usr/bin/env bash
# Faults of the outside programs, and bad test files, against both smcrun
# and smcrun_par (two threads): a simulator or checker ended by a signal,
# every class of exit status, a trace that cannot be written, a tool that
# hangs until the user presses Ctrl-C, and a few hundred random and mutated
# test files. Every run must end with one clear error line (or a valid
# result) and status 0 or 1, never a crash, a hang or a process left over.
source "$(dirname "$0")/lib.sh"
: "${SMCRUN_PAR:?}" "${BLTLCHECK:?}"
ulimit -c 0
export OMP_NUM_THREADS=2

# Runs every case once per program; PROGRAM is the binary, and SIM and CHK
# are extended regular expressions for the command lines that its messages
# name (the parallel program adds the thread prefix and a seed).
programs=(smcrun smcrun_par)
use() {
  if [ "$1" = smcrun ]; then
    PROGRAM=$SMCRUN SIM='python model\.sh trace' CHK='\./chk prop trace'
  else
    PROGRAM=$SMCRUN_PAR SIM='python model\.sh _[01]trace [0-9]+' CHK='\./chk prop _[01]trace'
  fi
}

# Standard error must hold exactly one line of the driver's, matching the
# extended regular expression as a whole. The tools' own lines (the shell's
# "Segmentation fault", bltlcheck's message) may stand around it, also
# after it: in smcrun_par the other thread's tools may still be running.
expect_driver_err() {
  [ "$(grep -c '^Error' err.txt)" = 1 ] && grep -E -q -x -- "$1" err.txt ||
    { e2e_mismatch "one error line matching '$1' expected"; cat err.txt; }
}
# Standard error must be that one line and nothing else.
expect_only_err() {
  [ "$(wc -l < err.txt)" = 1 ] || e2e_mismatch "one line on standard error expected"
  expect_driver_err "$1"
}

result='SPRT 0.5 100 0.1: Accept Null hypothesis, successes = 12, samples = 12'

for p in "${programs[@]}"; do
  use "$p"

  # --- the shell that runs a tool is ended by a signal: abnormal end
  for sig in KILL TERM INT HUP SEGV ABRT; do
    begin "$p: simulator's shell ended by SIG$sig"
    tests "SPRT 0.5 100 0.1"
    model "kill -$sig \$PPID"
    checker 'touch checked; exit 51'
    run "$PROGRAM" tests.txt model.sh ./chk prop trace
    expect_rc 1
    expect_out < /dev/null
    expect_only_err "Error: system\(\) call to BooleanNet terminated abnormally: $SIM"
    [ ! -e checked ] || e2e_mismatch "the checker must not run after an abnormal simulator"

    begin "$p: checker's shell ended by SIG$sig"
    tests "SPRT 0.5 100 0.1"
    model ': > "$1"'
    checker "kill -$sig \$PPID"
    run "$PROGRAM" tests.txt model.sh ./chk prop trace
    expect_rc 1
    expect_out < /dev/null
    expect_only_err "Error: system\(\) call to trace checker terminated abnormally: $CHK"
  done

  # --- checker exit codes: only 51 and 52 are answers; the message shows
  # the whole wait status, the code times 256
  while read -r code why; do
    begin "$p: checker exit code $code ($why)"
    tests "SPRT 0.5 100 0.1"
    model ': > "$1"'
    checker "exit $code"
    run "$PROGRAM" tests.txt model.sh ./chk prop trace
    expect_rc 1
    expect_out < /dev/null
    expect_only_err "Error: unknown return code from trace checker - return code: $((code * 256))"
  done <<'ROWS'
0 success to a shell, no answer
1 a plain failure
2 the bundled checker's own error status
50 just below the held code
53 just above the not-held code
126 the shell's code for a command it cannot run
127 the shell's code for a command it cannot find
130 the shell's code for a child ended by SIGINT
139 the shell's code for a child ended by SIGSEGV
255 the largest exit code
ROWS

  # The same codes as real faults produce them; the shell's own complaint
  # comes before the driver's line.
  begin "$p: a checker that is not executable gives 126"
  tests "SPRT 0.5 100 0.1"
  model ': > "$1"'
  chmod -x chk
  run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_driver_err 'Error: unknown return code from trace checker - return code: 32256'

  begin "$p: a checker that does not exist gives 127"
  tests "SPRT 0.5 100 0.1"
  model ': > "$1"'
  run "$PROGRAM" tests.txt model.sh ./missing prop trace
  expect_rc 1
  expect_driver_err 'Error: unknown return code from trace checker - return code: 32512'

  begin "$p: a checker that crashes (SIGSEGV) is seen through its shell as 139"
  tests "SPRT 0.5 100 0.1"
  model ': > "$1"'
  checker 'kill -SEGV $$'
  run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_driver_err 'Error: unknown return code from trace checker - return code: 35584'

  # --- simulator exit codes: 1, 126 and 127 are failures, any other code
  # is a finished run (the shell reports a model that died of a signal as
  # 128 + n, which counts as finished too)
  while read -r code verdict why; do
    begin "$p: simulator exit code $code is $verdict ($why)"
    tests "SPRT 0.5 100 0.1"
    model "echo 51 > \"\$1\"; exit $code"
    checker 'touch checked; exit $(cat "$2")'
    run "$PROGRAM" tests.txt model.sh ./chk prop trace
    if [ "$verdict" = accepted ]; then
      expect_rc 0
      expect_line "^$result\$"
      expect_err < /dev/null
    else
      expect_rc 1
      expect_out < /dev/null
      expect_only_err "Error: system\(\) call to BooleanNet unsuccessful: $SIM"
      [ ! -e checked ] || e2e_mismatch "the checker must not run after a failed simulation"
    fi
  done <<'ROWS'
0 accepted the usual success
2 accepted an exit code with no meaning to the driver
3 accepted an exit code with no meaning to the driver
139 accepted the code a shell gives for a child ended by SIGSEGV
255 accepted the largest exit code
1 rejected the simulation failed
126 rejected the shell could not run the interpreter
127 rejected the shell could not find the interpreter
ROWS

  begin "$p: a model that crashes (SIGSEGV) after its trace: a finished run"
  tests "SPRT 0.5 100 0.1"
  model 'echo 51 > "$1"; kill -SEGV $$'
  run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 0
  expect_line "^$result\$"

  begin "$p: no python on PATH: 127, unsuccessful"
  tests "SPRT 0.5 100 0.1"
  model 'echo 51 > "$1"'
  run env PATH=/nonexistent "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_driver_err "Error: system\(\) call to BooleanNet unsuccessful: $SIM"

  # --- a trace that cannot be written
  begin "$p: the simulator cannot write its trace and says so"
  tests "SPRT 0.5 100 0.1"
  model 'echo "model: cannot write $1" >&2; exit 1'
  run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  grep -q -x 'model: cannot write .*trace' err.txt || e2e_mismatch "the model's own line expected"
  expect_driver_err "Error: system\(\) call to BooleanNet unsuccessful: $SIM"

  begin "$p: a trace in a missing folder: the bundled checker exits 2, 512"
  tests "SPRT 0.5 100 0.1"
  # The shell's redirection fails (exit 2, accepted); bltlcheck cannot
  # open the trace.
  model 'printf "time,A\n0,1\n" > "$1"'
  printf 'F<=1 A\n' > prop.bltl
  run "$PROGRAM" tests.txt model.sh "$BLTLCHECK" prop.bltl nofolder/trace.csv
  expect_rc 1
  expect_out < /dev/null
  expect_driver_err 'Error: unknown return code from trace checker - return code: 512'
done

# --- Ctrl-C: the terminal sends SIGINT to the whole foreground process
# group, here a group of the driver's own. The driver must end promptly
# with status 1, and no process of the group may be left running.

# Starts the driver in a process group of its own, as a shell with job
# control starts a job (and with SIGINT not ignored, unlike a background
# command of a script). GROUP is its id.
start_group() {
  set -m
  "$@" > out.txt 2> err.txt &
  GROUP=$!
  set +m
}

# Waits until the file exists (the tool has started and hangs).
await() {
  local i
  for i in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  e2e_mismatch "$1 never appeared"
}

# Sends SIGINT to the group, then awaits the end as await_end does.
interrupt() {
  kill -INT -- -"$GROUP" 2> /dev/null
  await_end "$1"
}

# Starts the driver (the command words given, then the usual operands),
# waits until a tool has made the file `started`, presses Ctrl-C, and
# expects the end of an interrupted run: status 1, no standard output.
interrupt_when_started() {
  start_group "$@" tests.txt model.sh ./chk prop trace
  await started
  interrupt 10
  expect_rc 1
  expect_out < /dev/null
}

# Waits at most $1 seconds for the driver to end (RC its status; 'hung' if
# it did not) and for the tools to end. Whatever is left is killed, so that
# no case outlives the script.
await_end() {
  local limit=$1 i
  for i in $(seq $((limit * 10))); do
    kill -0 "$GROUP" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$GROUP" 2> /dev/null; then
    RC=hung
  else
    { wait "$GROUP"; } 2> /dev/null
    RC=$?
  fi
  for i in $(seq 30); do
    [ -z "$(leftovers)" ] && break
    sleep 0.1
  done
  LEFT=$(leftovers)
  [ -z "$LEFT" ] || e2e_mismatch "processes left running after the end: $LEFT"
  pkill -KILL -g "$GROUP" 2> /dev/null
  for i in $LEFT; do kill -KILL "$i" 2> /dev/null; done
  [ "$RC" != hung ] || { wait "$GROUP"; } 2> /dev/null
}

# The processes of this case other than the script itself: the driver, the
# shells it started and the tools they run, found by their working folder
# and command line. (The driver runs each tool in a process group of its
# own, so the driver's group alone would not show them.)
leftovers() {
  local proc pid
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    [ "$(readlink "$proc/cwd" 2> /dev/null)" = "$CASE" ] || continue
    tr '\0' ' ' < "$proc/cmdline" 2> /dev/null | grep -q -E 'smcrun|model\.sh|chk|sleep' && echo "$pid"
  done
}

for p in "${programs[@]}"; do
  use "$p"

  begin "$p: Ctrl-C while the simulator hangs"
  tests "SPRT 0.5 100 0.1"
  model 'touch started; sleep 300'
  interrupt_when_started "$PROGRAM"
  expect_only_err "Error: system\(\) call to BooleanNet terminated abnormally: $SIM"

  begin "$p: Ctrl-C while the checker hangs"
  tests "SPRT 0.5 100 0.1"
  model ': > "$1"'
  checker 'touch started; sleep 300'
  interrupt_when_started "$PROGRAM"
  expect_only_err "Error: system\(\) call to trace checker terminated abnormally: $CHK"

  # A simulator is free to ignore SIGINT (a Python model whose bare except
  # swallows KeyboardInterrupt does). The driver ignores SIGINT inside
  # system() and the shell waits for the model, so the interrupt must not
  # leave the user waiting for the model to finish on its own.
  begin "$p: Ctrl-C while a simulator that ignores SIGINT hangs"
  tests "SPRT 0.5 100 0.1"
  model 'trap "" INT; touch started; sleep 300'
  interrupt_when_started "$PROGRAM"
done

begin "smcrun_par: Ctrl-C while one thread's simulator hangs and the other waits"
tests "SPRT 0.5 100 0.1"
model 'case "$1" in _1*) touch started; sleep 300 ;; esac; echo 51 > "$1"'
interrupt_when_started "$SMCRUN_PAR"
expect_only_err 'Error: system\(\) call to BooleanNet terminated abnormally: python model\.sh _1trace [0-9]+'

# A run that fails ends the tools that other threads still run: here one
# thread's checker answers with an unknown code while the other thread's
# simulator hangs.
begin "smcrun_par: a checker failure in one thread ends the other thread's hanging simulator"
tests "SPRT 0.5 100 0.1"
model 'case "$1" in
  _1*) touch started; sleep 300 ;;
  *) while [ ! -e started ]; do sleep 0.05; done; echo 7 > "$1" ;;
esac'
start_group "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
await_end 10
expect_rc 1
expect_out < /dev/null
expect_only_err 'Error: unknown return code from trace checker - return code: 1792'

# Sixteen threads start their checkers in the same moment, so an interrupt
# often falls while some of them are still starting theirs (between the
# start of the shell and the moment the driver knows its process group),
# and the run ends while they do: none of them may be left running.
begin "smcrun_par: Ctrl-C while sixteen threads start their checkers at once"
tests "SPRT 0.5 100 0.1"
model ': > "$1"'
checker 'touch started; sleep 300'
for i in $(seq 10); do
  rm -f started
  interrupt_when_started env OMP_NUM_THREADS=16 "$SMCRUN_PAR"
  # Whichever thread reports first: its checker was killed, or, under load,
  # its simulator, or it was about to start a tool when the interrupt came.
  expect_only_err 'Error: (system\(\) call to (trace checker|BooleanNet) terminated abnormally: .*|interrupted)'
done

# Ctrl-C at an arbitrary moment of a run that samples quickly: most of the
# time one of the tools is running, but every interrupt must end the run,
# whichever moment it falls on.
for p in "${programs[@]}"; do
  use "$p"
  begin "$p: Ctrl-C at 60 arbitrary moments of fast sampling"
  tests "CHB 0.01 0.99"
  model 'touch started; : > "$1"'
  checker 'exit 51'
  RANDOM=7
  lost=0
  for i in $(seq 60); do
    rm -f started
    start_group "$PROGRAM" tests.txt model.sh ./chk prop trace
    # Sampling has begun; then any moment of it.
    await started
    sleep "0.$((RANDOM % 4 + 1))"
    interrupt 3
    if [ "$RC" != 1 ]; then
      lost=$((lost + 1))
      echo "interrupt $i: status $RC"
    fi
  done
  [ "$lost" = 0 ] || e2e_mismatch "$lost of 60 interrupts did not end the run with status 1"
done

# --- random and mutated test files. No tool ever answers (the checker
# exits 0), so a run ends with "No test requested" (status 0) or with one
# error line (status 1): a parameter error, "Test unknown", or the
# checker's unknown code when every line was a good test.
RANDOM=20240611
keywords=(SPRT sprt Sprt BFT bft BFTI BfTi LAI Lai lai CHB chb BEST best SPRT2 BF BFTII '#SPRT' '#'
          'CHB,' 'SPRT,0.9' X '')
numbers=(0 1 -1 0.5 0.9 0.05 0.1 100 1000 2 1e6 1e-9 1e999 -1e999 1e-320 nan inf 0x10 .5 5. +0.5
         -0 1e 1e+ e5 '' 0.5.5 0.9999999 1.0000001 0.4999999 2e308 3 50 abc 0.001 1e-3 99999999999)
separators=(' ' '  ' $'\t' $'\r' '' $' \t ' ',')
oddbytes=($'\x01' $'\x7f' $'\xc3\xa9' $'\xff' $'\x0b' $'\x0c' '#' '-' '.' 'e' ' ' '9')
good=('SPRT 0.9 100 0.05' 'BFT 0.5 100 1 1' 'Lai 0.5 0.001' 'CHB 0.1 0.9' 'BEST 0.1 0.9 1 1'
      'BFTI 0.5 100 1 1 0.1')

pick() { local -n list=$1; PICK=${list[RANDOM % ${#list[@]}]}; }

random_line() {
  local line='' k
  [ $((RANDOM % 4)) = 0 ] && line=$'  \t'
  pick keywords
  line+=$PICK
  for k in $(seq $((RANDOM % 7))); do
    pick separators
    line+=$PICK
    pick numbers
    line+=$PICK
  done
  [ $((RANDOM % 6)) = 0 ] && { pick oddbytes; line+=$PICK; }
  LINE=$line
}

mutated_line() {
  local line k at len
  pick good
  line=$PICK
  for k in $(seq $((RANDOM % 4 + 1))); do
    len=${#line}
    at=$((RANDOM % (len + 1)))
    case $((RANDOM % 4)) in
      0) line=${line:0:at}${line:at+1} ;;
      1) pick oddbytes; line=${line:0:at}$PICK${line:at} ;;
      2) line=${line:0:at}${line:at:3}${line:at} ;;
      3) pick numbers; line=${line:0:at}$PICK${line:at} ;;
    esac
  done
  LINE=$line
}

# Writes input N: one to six lines, random or mutated, with blank and
# comment lines between; sometimes CRLF ends, a NUL byte or no last newline.
make_input() {
  local file=$1 k end=$'\n'
  : > "$file"
  [ $((RANDOM % 8)) = 0 ] && end=$'\r\n'
  for k in $(seq $((RANDOM % 6 + 1))); do
    case $((RANDOM % 6)) in
      0) random_line ;;
      1) LINE='' ;;
      2) LINE='   # a comment' ;;
      *) mutated_line ;;
    esac
    printf '%s%s' "$LINE" "$end" >> "$file"
    [ $((RANDOM % 30)) = 0 ] && printf 'SPRT 0.5\0 100 0.1\n' >> "$file"
  done
  [ $((RANDOM % 5)) = 0 ] && truncate -s -1 "$file"
  return 0
}

begin "random and mutated test files end in one error line or a valid result"
model ': > "$1"'
checker 'exit 0'
inputs=${FAULTS_INPUTS:-300}
bad=0
for n in $(seq "$inputs"); do
  make_input "input$n.txt"
  for p in "${programs[@]}"; do
    use "$p"
    timeout 20 "$PROGRAM" "input$n.txt" model.sh ./chk prop trace > out.txt 2> err.txt
    RC=$?
    why=''
    lines=$(wc -l < err.txt)
    if [ "$RC" = 0 ]; then
      [ "$(cat out.txt)" = 'No test requested - exiting ...' ] && [ "$lines" = 0 ] ||
        why='status 0 without "No test requested" alone'
    elif [ "$RC" = 1 ]; then
      [ ! -s out.txt ] || why='standard output not empty'
      [ "$lines" = 1 ] || why="$lines lines on standard error"
      grep -a -q -E '^Test unknown: | : |^Error: unknown return code from trace checker - return code: 0$' err.txt ||
        why='not a known error line'
    else
      why="status $RC"
    fi
    if [ -n "$why" ]; then
      bad=$((bad + 1))
      e2e_mismatch "input $n, $p: $why"
      od -c "input$n.txt" | head -n 20
      head -c 2000 err.txt
    fi
  done
done
echo "$inputs test files, $bad bad runs"

finish
