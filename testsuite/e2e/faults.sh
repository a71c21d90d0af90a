#!/usr/bin/env bash
# Faults of the outside programs, and bad test files, against smcrun and
# smcrun_par (two threads), or the programs named as arguments: a tool
# ended by a signal, every class of exit status, a trace that is missing,
# stale or not a regular file, file names that look like options, and a few
# hundred random and mutated test files. Every run must end with one clear
# error line (or a valid result) and status 0 or 1, never a crash, a hang
# or a judgement of a trace that no simulation of this sample wrote. The
# runs that end by a signal are in stops.sh.
source "$(dirname "$0")/lib.sh"
: "${SMCRUN_PAR:?}" "${BLTLCHECK:?}"
ulimit -c 0
export OMP_NUM_THREADS=2

# Runs every case once per program; PROGRAM is the binary, and SIM and CHK
# are extended regular expressions for the command lines that its messages
# name (the parallel program adds the thread prefix and a seed); TRACES are
# the trace names that the program uses for the trace argument "trace".
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(smcrun smcrun_par)
use() {
  if [ "$1" = smcrun ]; then
    PROGRAM=$SMCRUN SIM='python model\.sh trace' CHK='\./chk prop trace' TRACES=trace
    MISSPELT='python togle\.sh trace' FOLDERSIM='python model\.sh nofolder/trace\.csv'
  else
    PROGRAM=$SMCRUN_PAR SIM='python model\.sh _[01]trace [0-9]+' CHK='\./chk prop _[01]trace'
    TRACES='_0trace _1trace'
    MISSPELT='python togle\.sh _[01]trace [0-9]+' FOLDERSIM='python model\.sh nofolder/_[01]trace\.csv [0-9]+'
  fi
}
# Standard error must hold exactly one line of the driver's, matching the
# extended regular expression as a whole. The tools' own lines (the shell's
# "Segmentation fault", bltlcheck's message) may stand around it, also
# after it: in smcrun_par the other thread's tools may still be running,
# and one that the driver ends may have written only the start of its line
# ("/bin/sh: 0: " before its message), which the driver's line then
# follows on the same line: the driver's line is read from its "Error: ".
expect_driver_err() {
  sed 's/^.*\(Error: \)/\1/' err.txt > driver-err.txt
  [ "$(grep -c '^Error' driver-err.txt)" = 1 ] && grep -E -q -x -- "$1" driver-err.txt ||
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

  # --- a tool ended by a signal: abnormal end. The tool is the process
  # that the driver waits for (the shell has made way for it), so its own
  # death is what the driver sees, never a shell's 128 + n.
  for sig in KILL TERM INT HUP SEGV ABRT; do
    begin "$p: simulator ended by SIG$sig"
    tests "SPRT 0.5 100 0.1"
    model "kill -$sig \$\$"
    checker 'touch checked; exit 51'
    run "$PROGRAM" tests.txt model.sh ./chk prop trace
    expect_rc 1
    expect_out < /dev/null
    expect_only_err "Error: system\(\) call to BooleanNet terminated abnormally: $SIM"
    [ ! -e checked ] || e2e_mismatch "the checker must not run after an abnormal simulator"

    begin "$p: checker ended by SIG$sig"
    tests "SPRT 0.5 100 0.1"
    model ': > "$1"'
    checker "kill -$sig \$\$"
    run "$PROGRAM" tests.txt model.sh ./chk prop trace
    expect_rc 1
    expect_out < /dev/null
    expect_only_err "Error: system\(\) call to trace checker terminated abnormally: $CHK"
  done

  # The same as real faults make them: a model killed after it wrote its
  # trace (as the out-of-memory killer ends a process), a checker that
  # really crashes.
  begin "$p: a model that crashes (SIGSEGV) after its trace: terminated abnormally"
  tests "SPRT 0.5 100 0.1"
  model 'echo 51 > "$1"; kill -SEGV $$'
  run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_only_err "Error: system\(\) call to BooleanNet terminated abnormally: $SIM"

  begin "$p: a checker that dereferences a null pointer: terminated abnormally"
  tests "SPRT 0.5 100 0.1"
  model ': > "$1"'
  checker 'exec /usr/bin/python3 -c "import ctypes; ctypes.string_at(0)"'
  run "$PROGRAM" tests.txt model.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_driver_err "Error: system\(\) call to trace checker terminated abnormally: $CHK"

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

  # --- simulator exit codes: 1, 126 and 127 are failures, any other code
  # is a finished run, 128 + n too (a code that a model chose, since no
  # shell stands between the driver and the model any more)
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
139 accepted a code that only looks like the end by SIGSEGV
255 accepted the largest exit code
1 rejected the simulation failed
126 rejected the shell could not run the interpreter
127 rejected the shell could not find the interpreter
ROWS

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

  begin "$p: a trace in a missing folder: the simulator wrote no trace"
  tests "SPRT 0.5 100 0.1"
  # The shell's redirection fails (exit 2, accepted), and no trace exists.
  model 'printf "time,A\n0,1\n" > "$1"'
  printf 'F<=1 A\n' > prop.bltl
  run "$PROGRAM" tests.txt model.sh "$BLTLCHECK" prop.bltl nofolder/trace.csv
  expect_rc 1
  expect_out < /dev/null
  expect_driver_err "Error: simulator wrote no trace: $FOLDERSIM"

  # --- no stale trace is ever judged: the trace is removed before every
  # simulator run, and a run that the protocol accepts but that leaves no
  # trace ends the run. Each row: the old trace the folder holds (a trace
  # that says "held" with the checker's code 51), the model, and the
  # expected error line, or "ok" for a run that decides. Before the change
  # the first two decided on the old trace with status 0.
  while IFS='|' read -r old steps error why <&3; do
    begin "$p: stale trace: $why"
    tests "SPRT 0.5 100 0.1"
    for t in $TRACES; do
      case $old in
        file) echo 51 > "$t" ;;
        link) echo 51 > "target$t"; ln -s "target$t" "$t" ;;
        dangling) ln -s "target$t" "$t" ;;
        fifo) mkfifo "$t" ;;
      esac
    done
    model "$steps"
    checker 'case $(stat -c %F "$2") in fifo) exit 51 ;; esac; exit $(cat "$2")'
    run "$PROGRAM" tests.txt model.sh ./chk prop trace
    if [ "$error" = ok ]; then
      expect_rc 0
      expect_line "^$result\$"
      expect_err < /dev/null
    else
      expect_rc 1
      expect_out < /dev/null
      expect_driver_err "$error"
    fi
    case $old in
      link|dangling) for t in $TRACES; do [ -L "$t" ] || e2e_mismatch "the link $t must stay a link"; done ;;
      fifo) for t in $TRACES; do [ -p "$t" ] || e2e_mismatch "the FIFO $t must stay"; done ;;
    esac
  done 3<<ROWS
file|exit 2|Error: simulator wrote no trace: $SIM|a model that writes nothing (python's exit 2 for a misspelt script)
file|[ -e "\$1.ran" ] && exit 0; touch "\$1.ran"; echo 51 > "\$1"|Error: simulator wrote no trace: $SIM|a model that writes only on its first run
none|exit 0|Error: simulator wrote no trace: $SIM|no trace before, none after
file|echo 51 > "\$1"|ok|a model that writes every trace
link|echo 51 > "\$1"|ok|a symbolic link stays and is written through
link|exit 0|Error: simulator wrote no trace: $SIM|a symbolic link whose old target the model leaves alone (before, its old target was judged)
dangling|exit 0|Error: simulator wrote no trace: $SIM|a symbolic link that leads nowhere and still does
link|[ -e "\$1.ran" ] && exit 0; touch "\$1.ran"; echo 51 > "\$1"|Error: simulator wrote no trace: $SIM|a symbolic link written through on the first run only
dangling|echo 51 > "\$1"|ok|a symbolic link that leads nowhere, written through
fifo|exit 0|ok|a FIFO stays: it is part of the user's set-up
ROWS

  # --- a trace that names an input: refused before any tool runs, and the
  # input stays as it was (before, the property was overwritten by the
  # first trace, and a model given as the trace was removed). Each row: the
  # five arguments, <T> standing for the prefix of this program's last
  # worker (none in smcrun, _1 in smcrun_par), so that the trace that this
  # worker writes is the input of the row; and what that input is.
  while IFS='|' read -r line what why <&3; do
    begin "$p: a trace that is also the $what: $why"
    t=${TRACES##* }
    pre=${t%trace}
    mkdir -p sub bin
    # Each input under its own name and, as a file of its own, under the
    # worker's.
    tests "SPRT 0.5 100 0.1"
    model 'echo 51 > "$1"'
    printf 'F<=1 A\n' > prop.bltl
    cp chk bin/mychk
    inputs=(tests.txt model.sh prop.bltl chk bin/mychk)
    if [ -n "$pre" ]; then
      for f in "${inputs[@]}"; do cp "$f" "$(dirname "$f")/$pre$(basename "$f")"; done
      inputs+=("${pre}tests.txt" "${pre}model.sh" "${pre}prop.bltl" "${pre}chk" "bin/${pre}mychk")
    fi
    ln "${pre}prop.bltl" "${pre}hard.bltl"
    read -r -a words <<< "${line//<T>/$pre}"
    trace=${words[4]}
    if [[ $trace == */* ]]; then shown=${trace%/*}/$pre${trace##*/}; else shown=$pre$trace; fi
    sums=$(cksum "${inputs[@]}")
    STUB_LOG=$CASE/log PATH="$CASE/bin:$PATH" run "$PROGRAM" "${words[@]}"
    expect_rc 1
    expect_out < /dev/null
    expect_only_err "Error: trace file is also the $what: $(printf '%s' "$shown" | sed 's/[.]/\\./g')"
    [ ! -e log ] || e2e_mismatch "no tool may run"
    [ "$(cksum "${inputs[@]}")" = "$sums" ] || e2e_mismatch "an input changed"
  done 3<<'ROWS'
<T>tests.txt model.sh ./chk prop.bltl tests.txt|test file|the test file as the trace
tests.txt <T>model.sh ./chk prop.bltl model.sh|model file|the model as the trace
tests.txt model.sh ./chk <T>prop.bltl prop.bltl|property file|property and trace swapped
tests.txt model.sh ./chk <T>prop.bltl ./prop.bltl|property file|the same path written another way
tests.txt model.sh ./chk <T>prop.bltl sub/../prop.bltl|property file|a path through a folder
tests.txt model.sh ./chk <T>prop.bltl hard.bltl|property file|a hard link of the property, the same inode
tests.txt model.sh ./<T>chk prop.bltl chk|checker|the checker as the trace
tests.txt model.sh <T>mychk prop.bltl bin/mychk|checker|the checker that PATH finds
ROWS

  begin "$p: a trace that is a symbolic link to the property is refused too"
  tests "SPRT 0.5 100 0.1"
  printf 'F<=1 A\n' > prop.bltl
  for t in $TRACES; do ln -s prop.bltl "$t"; done
  STUB_LOG=$CASE/log run "$PROGRAM" tests.txt model.sh ./chk prop.bltl trace
  expect_rc 1
  expect_only_err "Error: trace file is also the property file: _?[01]?trace"
  [ "$(cat prop.bltl)" = 'F<=1 A' ] && [ ! -e log ] || e2e_mismatch "the property must stay, and no tool run"

  begin "$p: a misspelt model name and the traces of an earlier run"
  tests "SPRT 0.5 100 0.1"
  for t in $TRACES; do echo 51 > "$t"; done
  run "$PROGRAM" tests.txt togle.sh ./chk prop trace
  expect_rc 1
  expect_out < /dev/null
  expect_driver_err "Error: simulator wrote no trace: $MISSPELT"
  # The failing worker's old trace is gone (another thread of smcrun_par
  # may not have reached its simulator yet).
  t=$(sed -n 's/^.*Error: simulator wrote no trace: python togle\.sh \([^ ]*\).*/\1/p' err.txt)
  [ -n "$t" ] && [ ! -e "$t" ] || e2e_mismatch "the old trace '$t' must be gone"
done

# A regular trace that cannot be removed (files of /proc refuse unlink even
# to root) ends the run before the simulator runs; smcrun only, since a
# worker's prefixed name names no such file.
if [[ " ${programs[*]} " == *" smcrun "* ]]; then
  begin "smcrun: an old trace that cannot be removed"
  tests "SPRT 0.5 100 0.1"
  STUB_LOG=$CASE/log run "$SMCRUN" tests.txt model.sh ./chk prop /proc/version
  expect_rc 1
  expect_out < /dev/null
  echo 'Error: cannot remove old trace: /proc/version' | expect_err
  [ ! -e log ] || e2e_mismatch "the simulator must not run"

  begin "smcrun: a device as the trace stays and is no missing trace"
  tests "SPRT 0.5 100 0.1"
  model 'echo 51 > "$1"'
  checker '[ -c "$2" ] && exit 51; exit 9'
  run "$SMCRUN" tests.txt model.sh ./chk prop /dev/null
  expect_rc 0
  expect_line "^$result\$"
  [ -c /dev/null ] || e2e_mismatch "/dev/null must stay a device"
fi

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
