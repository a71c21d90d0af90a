#!/usr/bin/env bash
# The drivers on a terminal (a pseudo-terminal made by script(1)): the live
# status line, shown on a terminal's standard error, erased before every
# result and error line, and absent when standard error is not a terminal;
# and tools that use the terminal, each in a process group of its own: the
# driver lends them the terminal's foreground, so that they read and write
# it, and Ctrl-C and Ctrl-Z that reach them alone act on the whole run.
source "$(dirname "$0")/lib.sh"
: "${SMCRUN_PAR:?}"
command -v script > /dev/null || skip "no script(1) (bsdutils) to make a terminal"

# Runs the command line under a pseudo-terminal; the terminal's output
# (standard output and standard error together) goes to tty.txt.
run_tty() {
  script -q -e -c "$*" /dev/null < /dev/null > tty.txt 2>&1
  RC=$?
}

# Starts the command line under a pseudo-terminal in the background, its
# keyboard the FIFO keys (type writes to it), the terminal's output in
# tty.txt; await_end then waits for it. The shell that script(1) starts is
# the session leader, so the driver's group is an orphaned one, in which
# the kernel discards Ctrl-Z, unless the command line starts a job-control
# shell (set -m).
start_tty() {
  rm -f keys
  mkfifo keys
  # Opened for reading and writing, which does not wait for the other end.
  exec {KEYS}<> keys
  set -m
  script -q -e -c "$*" /dev/null < keys > tty.txt 2>&1 &
  GROUP=$!
  set +m
}
type() { printf "$1" >&"$KEYS"; }
end_keys() { exec {KEYS}>&-; }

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

# --- Tools that use the terminal (they read /dev/tty, which is the
# terminal whatever their standard input is). Before the driver lent the terminal,
# each of these hung for ever: the tool, in the background, was stopped by
# SIGTTIN (a read) or SIGTTOU (a write under stty tostop).
# Each row, fields split at "@": the program, shell commands before it, the
# model, the terminal's input, what the row shows.
while IFS='@' read -r program setup steps input why <&3; do
  begin "$program: $why"
  tests "SPRT 0.5 1.1 0.1"
  # Each worker's first simulator reads one line and keeps it.
  model "$steps"
  printf "$input" > input
  case $program in smcrun) binary=$SMCRUN ;; *) binary=$SMCRUN_PAR ;; esac
  OMP_NUM_THREADS=2 timeout 60 script -q -e -c "$setup$binary tests.txt model.sh ./chk prop trace" /dev/null \
    < input > tty.txt 2>&1
  RC=$?
  expect_rc 0
  grep -a -q "^SPRT 0.5 1.1 0.1: Accept Null hypothesis" tty.txt || e2e_mismatch "no result on the terminal"
  case $why in
    *reads*) [ "$(cat got* | sort | tr '\n' ' ')" = "$(printf "$input" | sort | tr '\n' ' ')" ] ||
               { e2e_mismatch "each worker must read its own whole line"; cat got*; } ;;
    *writes*) grep -a -q "^written by the model" tty.txt || e2e_mismatch "the model's line must be on the terminal" ;;
  esac
done 3<<'ROWS'
smcrun@@[ -e "$1.once" ] || { : > "$1.once"; read -r line < /dev/tty; echo "$line" > "got$1"; }; echo 51 > "$1"@answer\n@a simulator that reads the terminal
smcrun@stty tostop; @[ -e "$1.once" ] || { : > "$1.once"; echo "written by the model"; }; echo 51 > "$1"@@a simulator that writes the terminal under stty tostop
smcrun_par@@[ -e "$1.once" ] || { : > "$1.once"; read -r line < /dev/tty; echo "$line" > "got$1"; }; echo 51 > "$1"@one\ntwo\n@two simulators that each read the terminal, in turn
smcrun_par@stty tostop; @[ -e "$1.once" ] || { : > "$1.once"; echo "written by the model"; }; echo 51 > "$1"@@a simulator that writes the terminal under stty tostop
ROWS

# Ctrl-C reaches the tool that holds the terminal alone: the driver takes
# its death by SIGINT as the stop of the run, and the other thread's tool
# goes with it.
for program in smcrun smcrun_par; do
  case $program in smcrun) binary=$SMCRUN ;; *) binary=$SMCRUN_PAR ;; esac
  begin "$program: Ctrl-C while a simulator waits for the terminal ends the run and every tool"
  tests "SPRT 0.5 100 0.1"
  model 'case $1 in
  _0*) echo > started; exec sleep 300 ;;
  *) read -r line < /dev/tty; echo > started; read -r line < /dev/tty ;;
esac'
  signal_file
  OMP_NUM_THREADS=2 start_tty "$binary" tests.txt model.sh ./chk prop trace
  # The first line makes the reader hold the terminal (in smcrun_par it
  # has it once it reads); then it waits for a second one.
  type 'first\n'
  await_signal
  [ "$program" = smcrun ] || await_signal
  type '\003'
  await_end 20
  end_keys
  expect_no_leftovers
  expect_rc 1
  # (The terminal echoes the ^C in front of the line.)
  grep -a -q -E "Error: system\(\) call to BooleanNet terminated abnormally: python model\.sh _?1?trace" tty.txt ||
    { e2e_mismatch "the interrupted simulator's error line expected"; cat -A tty.txt; }
done

# Ctrl-Z reaches the tool that holds the terminal alone. Under a job-control
# shell the whole run stops (the shell reports the job stopped) and fg
# continues it, the tool with the terminal again. In an orphaned group (the
# session leader's) the kernel discards the stop, so the tool goes on.
while IFS='|' read -r line why <&3; do
  begin "smcrun: Ctrl-Z while the simulator holds the terminal: $why"
  tests "SPRT 0.5 1.1 0.1"
  # The model signals once it holds the terminal's foreground (in its
  # /proc stat the terminal's group, tpgid, is its own group): the driver
  # lends it the terminal just after starting it, and a slow driver (under
  # memcheck on two cores) may not have done so yet when a fast model
  # starts, so that a Ctrl-Z typed at once would reach the driver's job.
  model 'trace=$1; [ -e once ] || { : > once
  until read -r s < /proc/$$/stat; s=${s##*) }; set -- $s; [ "$6" = "$3" ]; do :; done
  echo > started; read -r line < /dev/tty; echo "$line" > got; }; echo 51 > "$trace"'
  signal_file
  start_tty "${line//<SMCRUN>/$SMCRUN}"
  await_signal
  type '\032'
  type 'after\n'
  await_end 20
  end_keys
  expect_no_leftovers
  expect_rc 0
  [ "$(cat got 2> /dev/null)" = after ] || e2e_mismatch "the simulator must read the line typed after Ctrl-Z"
  grep -a -q "^SPRT 0.5 1.1 0.1: Accept Null hypothesis" tty.txt || e2e_mismatch "no result on the terminal"
  case $why in
    *fg*) grep -a -q "Stopped" tty.txt || { e2e_mismatch "the shell must report the job stopped"; cat -A tty.txt; } ;;
  esac
done 3<<'ROWS'
<SMCRUN> tests.txt model.sh ./chk prop trace|the stop is discarded and the simulator goes on
bash --norc --noprofile -c 'set -m; <SMCRUN> tests.txt model.sh ./chk prop trace; fg'|the job stops, and fg continues it
ROWS

# In the background, a tool that reads the terminal stops the driver's job,
# as it would have in the driver's own group; fg continues it, and the
# tool then has the terminal.
begin "smcrun: in the background, a simulator that reads the terminal stops the job until fg"
tests "SPRT 0.5 1.1 0.1"
model '[ -e once ] || { : > once; read -r line < /dev/tty; echo "$line" > got; }; echo 51 > "$1"'
printf 'typed\n' > input
timeout 60 script -q -e -c "bash --norc --noprofile -c 'set -m; $SMCRUN tests.txt model.sh ./chk prop trace & wait; jobs; fg'" \
  /dev/null < input > tty.txt 2>&1
RC=$?
expect_rc 0
grep -a -q "Stopped" tty.txt || { e2e_mismatch "the job must be reported stopped"; cat -A tty.txt; }
[ "$(cat got 2> /dev/null)" = typed ] || e2e_mismatch "the simulator must read the line once in the foreground"
grep -a -q "^SPRT 0.5 1.1 0.1: Accept Null hypothesis" tty.txt || e2e_mismatch "no result on the terminal"

# An MPI rank runs in a process group of its own (Open MPI's), never the
# terminal's foreground, and must not stop its job: a tool that reads the
# terminal is killed and reported, and the job ends instead of hanging.
if [ -n "${SMCRUN_MPI:-}" ] && command -v mpirun > /dev/null; then
  begin "smcrun_mpi: a simulator that reads the terminal ends the job instead of hanging it"
  tests "SPRT 0.5 1.1 0.1"
  model 'read -r line < /dev/tty; echo 51 > "$1"'
  OMP_NUM_THREADS=1 timeout 60 script -q -e -c "mpirun --allow-run-as-root --oversubscribe --bind-to none -np 2 \
    -x OMP_NUM_THREADS -x PATH $SMCRUN_MPI tests.txt model.sh ./chk prop trace" /dev/null < /dev/null > tty.txt 2>&1
  RC=$?
  expect_rc 1
  grep -a -q -E "^Error: system\(\) call to BooleanNet terminated abnormally: python model\.sh _r[01]t0trace [0-9]+" tty.txt ||
    { e2e_mismatch "the stopped simulator's error line expected"; cat -A tty.txt; }
fi

begin "no terminal, no status line: standard error stays empty"
tests "CHB 0.1 0.9"
model 'sleep 0.008; echo 51 > "$1"'
run "$SMCRUN" tests.txt model.sh ./chk prop trace
expect_rc 0
expect_err < /dev/null

finish
