#!/usr/bin/env bash
# smc_mpi compare, timecourse, sweep and attractors under mpirun with one
# and with three processes: standard output, the -o and --svg files and the
# summary line on standard error byte for byte those of smc for the same
# seed, whatever the processes and threads; an input error reported once,
# by process 0; a rank that dies or a SIGTERM to mpirun leaves nothing
# running, and SIGTERM or SIGINT to one non-primary rank ends the whole job
# with process 0's one interrupted line. Skipped (status 77) where smc_mpi
# was not built or mpirun is missing.
source "$(dirname "$0")/lib.sh"
mpi_required SMC_MPI
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}"
EX=$SMC_SOURCE_DIR/examples

mpi() {
  local np=$1
  shift
  run "${MPIRUN[@]}" -np "$np" "$SMC_MPI" "$@"
}
# The report's timings, and its thread and process counts, which name how
# the run was spread; text and JSON Lines.
mask_report() {
  grep -v -E '^(CPU time|Wall time|Threads|Processes|Threads per process): ' |
    sed -E 's/"(cpu_seconds|wall_seconds|wall_milliseconds|threads|processes)":[0-9.e+-]+,?//g'
}

# Runs `smc ARGS --threads 4` as the reference, then smc_mpi with the
# processes x threads of RUNS (default: 1 x 2 and 3 x 2); every output that smc wrote (standard
# output masked by mask_report when MASK=1, standard error, and the files
# named in FILES) must be the same, and so must the exit status.
same_as_smc() {
  local files=$1 np t f
  shift
  run "$SMC" "$@" --threads 4
  local rc=$RC
  mkdir -p ref
  if [ "${MASK:-0}" = 1 ]; then mask_report < out.txt > ref/out; else cp out.txt ref/out; fi
  cp err.txt ref/err
  for f in $files; do mv "$f" "ref/$f"; done
  for run in ${RUNS:-1x2 3x2}; do
    np=${run%x*} t=${run#*x}
    {
      mpi $np "$@" --threads $t
      [ "$RC" = "$rc" ] || e2e_mismatch "$np x $t: status $RC, smc's was $rc"
      if [ "${MASK:-0}" = 1 ]; then mask_report < out.txt > got; else cp out.txt got; fi
      diff -u ref/out got > diff.txt ||
        { e2e_mismatch "$np x $t: standard output differs from smc $1"; cat diff.txt; }
      mpi_own_err | diff -u ref/err - > diff.txt ||
        { e2e_mismatch "$np x $t: standard error differs from smc $1"; cat diff.txt; }
      for f in $files; do
        cmp -s "ref/$f" "$f" || e2e_mismatch "$np x $t: $f differs from smc $1's"
        rm -f "$f"
      done
    }
  done
  [ -s ref/out ] || [ -n "$files" ] || e2e_mismatch "smc $1 wrote nothing to compare"
}

begin "compare: text and JSON, --decide and --max-samples, as smc compare"
RUNS="1x1 1x2 3x1 3x2" MASK=1 same_as_smc "" compare "$EX/tiny.bn" "$EX/tiny-mutant.bn" "$EX/tiny-half.bltl" \
  --delta 0.05 --confidence 0.9 --seed 3
grep -q '^Seed: 3$' ref/out || e2e_mismatch "no report in the reference"
MASK=1 same_as_smc "" compare "$EX/tiny.bn" "$EX/tiny-mutant.bn" "$EX/tiny-half.bltl" \
  --delta 0.05 --confidence 0.9 --seed 3 --decide --json
MASK=1 same_as_smc "" compare "$EX/cellcycle.bn" "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" \
  --fix Rb=0 --delta 0.001 --confidence 0.9 --seed 8 --max-samples 3000
[ "$RC" = 3 ] || e2e_mismatch "an undecided comparison ends with status 3, not $RC"
expect_line '^Processes: 3$'
expect_line '^Threads per process: 2$'

begin "timecourse: the table, the drawing and the summary, as smc timecourse"
RUNS="1x1 1x2 3x1 3x2" same_as_smc "t.csv t.svg" timecourse "$EX/cellcycle.bn" --delta 0.1 --confidence 0.9 --seed 4 \
  --nodes CycD,Rb -o t.csv --svg t.svg
same_as_smc "" timecourse "$EX/tiny.bn" --delta 0.01 --confidence 0.9 --seed 5 --json \
  --max-samples 2500
[ "$RC" = 3 ] || e2e_mismatch "a time course cut short ends with status 3, not $RC"

begin "sweep: knock-outs with their differences, noise rows, -o and --svg, as smc sweep"
RUNS="1x1 1x2 3x1 3x2" same_as_smc "" sweep "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" \
  --vary 'knockout=CycD,Rb,p27' \
  -t 'CHB 0.05 0.95' -t 'SPRT 0.5 100 0.01' --seed 3
grep -q '^CycD,B - A,' ref/out || e2e_mismatch "no difference row in the reference"
same_as_smc "s.json s.svg" sweep "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" \
  --vary 'noise=0,0.05,0.2' -t 'CHB 0.05 0.95' --simultaneous --json -o s.json --svg s.svg --seed 9
same_as_smc "" sweep "$EX/tiny.bn" "$EX/tiny-half.bltl" --vary 'knockout=*' \
  -t 'SPRT 0.5 100 0.01' --max-samples 300 --seed 2
[ "$RC" = 3 ] || e2e_mismatch "an undecided row ends with status 3, not $RC"

begin "attractors --samples: the sampled list as smc's; an exact search once"
# A complex attractor that runs on every process reach: its runs add up.
RUNS="1x1 1x2 3x1 3x2" same_as_smc "" attractors "$EX/cellcycle.bn" --scheme async --samples 200 \
  --seed 2
grep -q ' complex ' ref/out || e2e_mismatch "no complex attractor in the reference"
same_as_smc "" attractors "$EX/tlgl.sbml" --samples 100 --seed 2 --json
RUNS=3x2 same_as_smc "" attractors "$EX/yeast.bnet" --json

begin "a fresh seed is chosen once, by process 0, and repeats the sweep"
mpi 3 sweep "$EX/tiny.bn" "$EX/tiny-half.bltl" --vary 'knockout=B' -t 'CHB 0.05 0.9' --threads 2
expect_rc 0
seed=$(sed -n 's/^smc: sweep of 2 rows, [0-9]* samples, seed \([0-9]*\),.*/\1/p' err.txt)
[ -n "$seed" ] || e2e_mismatch "no seed in the summary"
cp out.txt fresh
run "$SMC" sweep "$EX/tiny.bn" "$EX/tiny-half.bltl" --vary 'knockout=B' -t 'CHB 0.05 0.9' \
  --seed "$seed"
diff -u fresh out.txt || e2e_mismatch "--seed $seed does not repeat the MPI sweep"

begin "errors in the inputs: one line, from process 0 alone, status 1, for every command"
printf 'A = True\nA* = Q\n@steps 3\n' > bad.bn
bad="smc: bad.bn:2: rule for 'A' reads 'Q', which has no initial value"
while IFS='|' read -r line <&3; do
  eval "args=($line)"
  mpi 3 "${args[@]}"
  expect_rc 1
  expect_out < /dev/null
  mpi_own_err | diff -u - <(echo "$bad") || e2e_mismatch "${args[0]}: one error line expected"
done 3<<'ROWS'
compare bad.bn bad.bn -e 'F<=3 A' --delta 0.1 --confidence 0.9
timecourse bad.bn --delta 0.1 --confidence 0.9
sweep bad.bn -e 'F<=3 A' --vary noise=0.1 -t 'CHB 0.1 0.9'
attractors bad.bn --samples 10
ROWS
# An output that process 0 cannot open ends every process.
mpi 3 sweep "$EX/tiny.bn" "$EX/tiny-half.bltl" --vary noise=0.1 -t 'CHB 0.1 0.9' -o no/such/t.csv
expect_rc 1
expect_out < /dev/null
mpi_own_err | diff -u - <(echo "smc: no/such/t.csv: cannot write the table: No such file or directory") ||
  e2e_mismatch "one error line expected for the table"
mpi 3 timecourse "$EX/tiny.bn" --delta 0.1 --confidence 0.9 --svg no/such/t.svg
expect_rc 1
mpi_own_err | diff -u - <(echo "smc: cannot write drawing 'no/such/t.svg': No such file or directory") ||
  e2e_mismatch "one error line expected for the drawing"

# A sweep that runs for minutes: every row needs millions of samples.
long_sweep() {
  start_group "${MPIRUN[@]}" -np 3 "$SMC_MPI" sweep \
    "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" --vary 'knockout=*' \
    -t 'CHB 0.0005 0.999' --threads 1 --seed 1 -o table.csv
}
# Waits until the three ranks run and process 0 has opened the table (its
# new file beside the target), which it does once every row's model is read,
# just before the first sample (at most 60 s: a loaded machine starts three
# ranks slowly).
await_ranks() {
  local i
  for i in $(seq 1200); do
    [ "$(count_processes "$SMC_MPI")" -ge 3 ] && compgen -G '.table.csv.*' > /dev/null && return 0
    sleep 0.05
  done
  e2e_mismatch "the ranks did not start sampling"
}
expect_nothing_running() {
  local i
  for i in $(seq 300); do
    [ "$(count_processes "$SMC_MPI|mpirun")" = 0 ] && return 0
    sleep 0.1
  done
  e2e_mismatch "processes left running: $(case_processes "$SMC_MPI|mpirun" | tr '\n' ' ')"
  for i in $(case_processes "$SMC_MPI|mpirun"); do kill -KILL "$i" 2> /dev/null; done
}

begin "SIGTERM to mpirun during a sweep: one line, the job ends, nothing runs on, no table"
long_sweep
await_ranks
kill -TERM "$GROUP"
await_end 30
[ "$RC" != 0 ] && [ "$RC" != hung ] || e2e_mismatch "mpirun ended with $RC"
expect_nothing_running
[ ! -e table.csv ] || e2e_mismatch "an interrupted sweep must not leave its table"
# Process 0 says where it stopped (the row depends on how fast the
# machine drew the rows before); a signal that comes before the first
# sample (the ranks may still be reading the model when process 0 has
# opened its table) ends the ranks without a line.
mpi_own_err > own.txt
[ ! -s own.txt ] || { [ "$(wc -l < own.txt)" = 1 ] &&
  grep -q -E '^smc: interrupted in the row of [^ ]+ after [0-9]+ samples$' own.txt; } ||
  { e2e_mismatch "at most process 0's one interrupted line expected"; cat own.txt; }

begin "a team the system cannot start (--threads 300 in 1 GB of address space): one line, status 1"
# ASan and valgrind reserve far more address space than the limit allows.
if (ulimit -v 1000000 && "$SMC_MPI" --version) > /dev/null 2>&1; then
  for args in "check $EX/tiny.bn $EX/tiny-half.bltl -t 'CS 0.1 0.9' --seed 1" \
              "timecourse $EX/tiny.bn --delta 0.1 --confidence 0.9 --seed 1"; do
    # shellcheck disable=SC2086
    (ulimit -v 1000000 -s 8192 && eval "exec \"\${MPIRUN[@]}\" -np 2 \"\$SMC_MPI\" $args --threads 300") \
      > out.txt 2> err.txt < /dev/null
    RC=$?
    expect_rc 1
    expect_out < /dev/null
    # Each process that fails says so once (both do here), in smc's words.
    mpi_own_err > own.txt
    grep -v -x "smc_mpi: cannot start a team of 300 threads with stacks of 8 MiB each in an address space of 976 MiB (ulimit -v): Cannot allocate memory; fewer --threads may fit" own.txt &&
      e2e_mismatch "${args%% *}: a line other than the team's"
    [ -s own.txt ] || e2e_mismatch "${args%% *}: no line"
    grep -q terminate err.txt && e2e_mismatch "${args%% *}: ended by std::terminate"
  done
else
  skip_case "this build of smc_mpi does not run under ulimit -v"
fi

# rank_pid N: the pid of rank N of this case's job.
rank_pid() {
  local p
  for p in $(case_processes "$SMC_MPI"); do
    tr '\0' '\n' < /proc/$p/environ 2> /dev/null | grep -q -x "OMPI_COMM_WORLD_RANK=$1" &&
      echo "$p"
  done
}
# Per case: the signal, the command's long run (three processes, each with
# its handlers set before it samples), and process 0's one line. The cases
# come on descriptor 3: mpirun reads standard input.
while IFS='|' read -r -u 3 sig args line; do
  begin "SIG$sig to one non-primary rank during $(echo $args | cut -d' ' -f1): the whole job ends, status 1, one line"
  rm -f table.csv
  # shellcheck disable=SC2086
  eval "start_group \"\${MPIRUN[@]}\" -np 3 \"\$SMC_MPI\" $args --threads 1 --seed 1"
  victim=
  for i in $(seq 1200); do
    victim=$(rank_pid 2)
    [ -n "$victim" ] && [ "$(count_processes "$SMC_MPI")" -ge 3 ] && break
    sleep 0.05
  done
  [ -n "$victim" ] || e2e_mismatch "rank 2 not found"
  await_handler "$victim" "$sig"
  await_handler "$(rank_pid 0)" "$sig"
  kill -"$sig" "$victim"
  await_end 30
  expect_rc 1
  expect_nothing_running
  [ ! -e table.csv ] || e2e_mismatch "an interrupted run must not leave its table"
  ls -A | grep -q '^\.table\.csv\.' && e2e_mismatch "a hidden file of the table left behind"
  mpi_own_err > own.txt
  { [ "$(wc -l < own.txt)" = 1 ] && grep -q -E "$line" own.txt; } ||
    { e2e_mismatch "process 0's one interrupted line expected"; cat own.txt; }
done 3<<CASES
TERM|sweep "$EX/cellcycle.bn" "$EX/cellcycle-order.bltl" --vary 'knockout=*' -t 'CHB 0.0005 0.999' -o table.csv|^smc: interrupted in the row of [^ ]+ after [0-9]+ samples\$
INT|timecourse "$EX/cellcycle.bn" --delta 0.0005 --confidence 0.999 -o table.csv|^smc: interrupted after [0-9]+ samples\$
TERM|compare "$EX/tiny.bn" "$EX/tiny-mutant.bn" "$EX/tiny-half.bltl" --delta 0.00001 --confidence 0.999|^smc: interrupted after [0-9]+ samples\$
CASES

begin "a rank that dies during a sweep ends the job; nothing runs on"
long_sweep
await_ranks
victim=
for p in $(case_processes "$SMC_MPI"); do
  tr '\0' '\n' < /proc/$p/environ 2> /dev/null | grep -q -x 'OMPI_COMM_WORLD_RANK=1' && victim=$p
done
[ -n "$victim" ] || e2e_mismatch "rank 1 not found"
kill -KILL "$victim"
await_end 30
[ "$RC" != 0 ] && [ "$RC" != hung ] || e2e_mismatch "mpirun ended with $RC"
expect_nothing_running
[ ! -e table.csv ] || e2e_mismatch "a failed sweep must not leave its table"

finish
