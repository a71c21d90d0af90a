#!/usr/bin/env bash
# Runs that end by a signal, against smcrun and smcrun_par (two threads),
# or the programs named as arguments: Ctrl-C (SIGINT to the whole group),
# SIGTERM (kill, a batch system's time limit, timeout(1)) and SIGHUP (a
# closed terminal) while a tool hangs. The driver must end promptly with
# status 1, no standard output and one error line, and no process of the
# run may be left: the driver, the shells it started and the tools, each in
# a process group of its own, are counted by their working folder.
#
# The repeated trials (interrupts at arbitrary moments, many threads
# starting their tools at once) run E2E_TRIALS times each (default 1);
# E2E_STRESS=1 runs them as often as the stress test does and adds a team
# larger than any fixed table of running tools would hold.
source "$(dirname "$0")/lib.sh"
: "${SMCRUN_PAR:?}"
ulimit -c 0
export OMP_NUM_THREADS=2
STRESS=${E2E_STRESS:-0}
trials() { if [ "$STRESS" = 1 ]; then echo "$1"; else echo "${E2E_TRIALS:-1}"; fi; }

programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(smcrun smcrun_par)
# WORKERS is the number of tools that hang at once when every worker's does.
use() {
  if [ "$1" = smcrun ]; then
    PROGRAM=$SMCRUN SIM='python model\.sh trace' CHK='\./chk prop trace' WORKERS=1
  else
    PROGRAM=$SMCRUN_PAR SIM='python model\.sh _[01]trace [0-9]+' CHK='\./chk prop _[01]trace'
    WORKERS=2
  fi
}

# Waits until N tools (default: every worker's) have signalled their start.
await_tools() {
  local i
  for i in $(seq "${1:-$WORKERS}"); do await_signal; done
}

# Standard error must be exactly one line, matching the extended regular
# expression as a whole.
expect_only_err() {
  [ "$(wc -l < err.txt)" = 1 ] && grep -E -q -x -- "$1" err.txt ||
    { e2e_mismatch "standard error must be the one line '$1'"; cat err.txt; }
}

# Starts the driver (the command words given, then the usual operands),
# waits until every worker's tool (or STARTED of them) has signalled its
# start, sends the signal to the group, and expects the end of a stopped
# run: status 1, no standard output, nothing left running.
stop_when_started() {
  local signal=$1
  shift
  signal_file
  start_group "$@" tests.txt model.sh ./chk prop trace
  await_tools "${STARTED:-$WORKERS}"
  stop_group "$signal" 10
  expect_rc 1
  expect_out < /dev/null
}

for p in "${programs[@]}"; do
  use "$p"

  # Each row: the signal, the tool that hangs, the model and checker, the
  # error line. A tool is free to ignore the signal (a Python model whose
  # bare except swallows KeyboardInterrupt does); the driver kills it all
  # the same, so that the user is not left waiting.
  while IFS='|' read -r signal what steps checks error <&3; do
    begin "$p: SIG$signal while $what"
    tests "SPRT 0.5 100 0.1"
    model "$steps"
    checker "$checks"
    stop_when_started "$signal" "$PROGRAM"
    expect_only_err "$error"
  done 3<<ROWS
INT|the simulator hangs|echo > started; sleep 300|exit 51|Error: system\(\) call to BooleanNet terminated abnormally: $SIM
INT|the checker hangs|: > "\$1"|echo > started; sleep 300|Error: system\(\) call to trace checker terminated abnormally: $CHK
INT|a simulator that ignores SIGINT hangs|trap "" INT; echo > started; sleep 300|exit 51|Error: system\(\) call to BooleanNet terminated abnormally: $SIM
TERM|the simulator hangs|echo > started; sleep 300|exit 51|Error: system\(\) call to BooleanNet terminated abnormally: $SIM
TERM|the checker hangs|: > "\$1"|echo > started; sleep 300|Error: system\(\) call to trace checker terminated abnormally: $CHK
TERM|a simulator that ignores SIGTERM hangs|trap "" TERM; echo > started; sleep 300|exit 51|Error: system\(\) call to BooleanNet terminated abnormally: $SIM
HUP|the simulator hangs|echo > started; sleep 300|exit 51|Error: system\(\) call to BooleanNet terminated abnormally: $SIM
HUP|the checker hangs|: > "\$1"|echo > started; sleep 300|Error: system\(\) call to trace checker terminated abnormally: $CHK
ROWS

  # timeout(1) sends SIGTERM when the time is up (status 124), to the
  # driver alone: the tools, in groups of their own, must go with it.
  # Under memcheck the driver may take more than a second to start its
  # first tool.
  begin "$p: timeout ends the run and its tools"
  tests "SPRT 0.5 100 0.1"
  model 'echo > started; sleep 300'
  signal_file
  limit=1
  [ -z "${E2E_UNDER_VALGRIND:-}" ] || limit=15
  start_group timeout "$limit" "$PROGRAM" tests.txt model.sh ./chk prop trace
  await_tools
  await_end $((limit + 20))
  expect_no_leftovers
  expect_rc 124
  expect_out < /dev/null
  expect_only_err "Error: system\\(\\) call to BooleanNet terminated abnormally: $SIM"

  # A SIGTERM sent to the driver only, as kill <pid> does.
  begin "$p: kill <pid> ends the run and its tools"
  tests "SPRT 0.5 100 0.1"
  model ': > "$1"'
  checker 'echo > started; sleep 300'
  signal_file
  start_group "$PROGRAM" tests.txt model.sh ./chk prop trace
  await_tools
  kill -TERM "$GROUP"
  await_end 10
  expect_no_leftovers
  expect_rc 1
  expect_only_err "Error: system\\(\\) call to trace checker terminated abnormally: $CHK"

  # nohup ignores SIGHUP so that a run outlives its terminal: the driver
  # keeps it ignored, and the run goes on to its result.
  begin "$p: a run started with SIGHUP ignored (nohup) goes on after SIGHUP"
  tests "SPRT 0.5 100 0.1"
  mkfifo go
  model 'case "$1" in trace|_0trace) [ -e waited ] || { : > waited; echo > started; read _ < go; } ;; esac
echo 51 > "$1"'
  signal_file
  start_group sh -c 'trap "" HUP; exec "$0" "$@"' "$PROGRAM" tests.txt model.sh ./chk prop trace
  await_signal
  kill -HUP -- -"$GROUP"
  echo > go
  await_end 20
  expect_no_leftovers
  expect_rc 0
  expect_line '^SPRT 0\.5 100 0\.1: Accept Null hypothesis, successes = 12, samples = 12$'
  expect_err < /dev/null
done

if [[ " ${programs[*]} " == *" smcrun_par "* ]]; then
  # Thread 1's model signals only once thread 0 has no tool left, so that
  # thread 0 waits for it when the interrupt comes (the trace name is this
  # case's own, so that no other case's tools count).
  # Thread 0 runs ahead of thread 1 by the whole window (32 samples), then
  # waits for it; only once thread 0's 32nd checker has ended does thread 1
  # say that it hangs. (Counting the simulators would not do: under a slow
  # driver the last checker may not have started yet, and the interrupt
  # would then end it.)
  begin "smcrun_par: Ctrl-C while one thread's simulator hangs and the other waits"
  tests "SPRT 0.5 100 0.1"
  model 'case "$1" in
  _1*) until [ "$(cat zero-checks 2> /dev/null | wc -l)" -ge 32 ] && ! pgrep -f _0waiting > /dev/null; do
         sleep 0.01
       done
       echo > started; sleep 300 ;;
esac
echo 51 > "$1"'
  checker 'code=$(cat "$2")
case "$2" in _0*) echo >> zero-checks ;; esac
exit "$code"'
  signal_file
  start_group "$SMCRUN_PAR" tests.txt model.sh ./chk prop waiting
  await_signal
  stop_group INT 10
  expect_rc 1
  expect_out < /dev/null
  expect_only_err 'Error: system\(\) call to BooleanNet terminated abnormally: python model\.sh _1waiting [0-9]+'

  # A run that fails ends the tools that other threads still run: here one
  # thread's checker answers with an unknown code as soon as the other
  # thread's simulator hangs (the two models meet at the FIFO s1).
  begin "smcrun_par: a checker failure in one thread ends the other thread's hanging simulator"
  tests "SPRT 0.5 100 0.1"
  mkfifo s1
  model 'case "$1" in
  _1*) echo > s1; sleep 300 ;;
  *) read _ < s1; echo 7 > "$1" ;;
esac'
  start_group "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
  await_end 10
  expect_no_leftovers
  expect_rc 1
  expect_out < /dev/null
  expect_only_err 'Error: unknown return code from trace checker - return code: 1792'

  # The thread that starts the team keeps a record per thread of the team
  # on its own stack (GNU libgomp: some 128 bytes each), so a team too large
  # for a stack of the default size (8 MiB: some 60000 threads) crashed with
  # SIGSEGV in GOMP_parallel before any tool ran. A small stack limit (the
  # default size of every new thread's stack) shows it with a small team:
  # 1500 threads need some 190 KiB there. The team starts; Ctrl-C ends it.
  # Not under memcheck, which runs threads one at a time.
  if [ -z "${E2E_UNDER_VALGRIND:-}" ]; then
    begin "smcrun_par: a team too large for a default stack starts (stack limit 128 KiB, 1500 threads)"
    tests "SPRT 0.5 100 0.1"
    model ': > "$1"'
    checker 'echo > started; exec sleep 300'
    STARTED=1 stop_when_started INT sh -c 'ulimit -s 128 && exec env OMP_NUM_THREADS=1500 "$0" "$@"' "$SMCRUN_PAR"
    expect_only_err 'Error: (system\(\) call to (trace checker|BooleanNet) terminated abnormally: .*|interrupted)'
  fi

  # Sixteen threads start their checkers in the same moment, so an
  # interrupt often falls while some of them are still starting theirs
  # (between the start of the shell and the moment the driver knows its
  # process group), and the run ends while they do: none of them may be
  # left running.
  n=$(trials 10)
  begin "smcrun_par: Ctrl-C while sixteen threads start their checkers at once ($n trials)"
  tests "SPRT 0.5 100 0.1"
  model ': > "$1"'
  checker 'echo > started; sleep 300'
  for i in $(seq "$n"); do
    STARTED=1 stop_when_started INT env OMP_NUM_THREADS=16 "$SMCRUN_PAR"
    # Whichever thread reports first: its checker was killed, or, under
    # load, its simulator, or it was about to start a tool when the
    # interrupt came.
    expect_only_err 'Error: (system\(\) call to (trace checker|BooleanNet) terminated abnormally: .*|interrupted)'
  done
fi

# Ctrl-C at an arbitrary moment of a run that samples quickly: most of the
# time one of the tools is running, but every interrupt must end the run,
# whichever moment it falls on.
n=$(trials 60)
for p in "${programs[@]}"; do
  use "$p"
  begin "$p: Ctrl-C at $n arbitrary moments of fast sampling"
  tests "CHB 0.01 0.99"
  model '[ -e started.once ] || { : > started.once; echo > started; }; : > "$1"'
  checker 'exit 51'
  RANDOM=7
  lost=0
  for i in $(seq "$n"); do
    rm -f started.once
    signal_file
    start_group "$PROGRAM" tests.txt model.sh ./chk prop trace
    # Sampling has begun; then any moment of it.
    await_signal
    sleep "0.$((RANDOM % 4 + 1))"
    stop_group INT 3
    if [ "$RC" != 1 ]; then
      lost=$((lost + 1))
      echo "interrupt $i: status $RC"
    fi
  done
  [ "$lost" = 0 ] || e2e_mismatch "$lost of $n interrupts did not end the run with status 1"
done

# More threads than a fixed table of running process groups would hold
# (such a table of 4096 slots, shared modulo the thread number, left 104 of
# 4200 tools running): every checker hangs, then Ctrl-C.
if [ "$STRESS" = 1 ] && [[ " ${programs[*]} " == *" smcrun_par "* ]]; then
  threads=4200
  begin "smcrun_par: Ctrl-C with $threads threads, each with a hanging checker"
  tests "SPRT 0.5 100 0.1"
  model ': > "$1"'
  checker 'echo > started; exec sleep 300'
  signal_file
  start_group env OMP_NUM_THREADS=$threads "$SMCRUN_PAR" tests.txt model.sh ./chk prop trace
  for i in $(seq "$threads"); do await_signal 120; done
  # Each checker is its shell until it has made itself the sleep; the
  # driver's own command line holds "./chk prop" too, so the shell is matched
  # from the start of its command line.
  running=$(count_processes '^ /bin/sh \./chk prop|sleep 300')
  [ "$running" = "$threads" ] || e2e_mismatch "$running of $threads checkers running before the interrupt"
  stop_group INT 60
  expect_rc 1
  expect_out < /dev/null
fi

finish
