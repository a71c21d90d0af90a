#!/usr/bin/env bash
# Throughput of smcrun_mpi at P = 1, 2 and 4 processes of T threads each,
# against smcrun_par with the same total number of workers (P*T threads),
# on a stub sample of fixed duration; then the overhead of one iteration:
# the collectives alone (collectives.c) and a whole iteration with a
# zero-duration stub sample, smcrun_mpi against smcrun_par.
#
# The interpreter is not python: burn.c, compiled into a scratch bin folder
# under the name "python", burns the processor time that the model file
# names; the checker is ../stubs/exitcode.c, built to exit 51. The shell that
# system() starts is /bin/sh.
#
# Usage: bench/mpi/run.sh [BUILD_DIR]   (default: build-mpi in the source tree)
# Environment: THREADS (T per process, default 3), MS (milliseconds per
# sample, default 20), REPS (runs per figure, the median is kept; default 3).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-mpi}
mpi_bin=$build/src/driver/smcrun_mpi
par_bin=$build/src/driver/smcrun_par
for bin in "$mpi_bin" "$par_bin"; do
  [ -x "$bin" ] || { echo "not built: $bin" >&2; exit 1; }
done
THREADS=${THREADS:-3}
MS=${MS:-20}
REPS=${REPS:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/smc-bench-mpi.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cc -O2 -o "$work/bin/python" "$here/burn.c"
cc -O2 -DEXIT_CODE=51 -o "$work/chk" "$here/../stubs/exitcode.c"
mpicc -O2 -o "$work/collectives" "$here/collectives.c"
export PATH="$work/bin:$PATH"
cd "$work"
: > prop
echo "$MS" > burn.model
echo 0 > zero.model

mpirun_=(mpirun --allow-run-as-root --oversubscribe --bind-to none)

# seconds COMMAND...: wall-clock seconds of one run; its output goes to out.txt.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" > out.txt 2> err.txt || { echo "failed: $*" >&2; cat err.txt >&2; exit 1; }
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}

# median_seconds COMMAND...: the median over REPS runs.
median_seconds() {
  local i
  for ((i = 0; i < REPS; ++i)); do seconds "$@"; done | sort -n | sed -n "$(((REPS + 1) / 2))p"
}

samples_of() { sed -n 's/.*samples = \([0-9]*\),.*/\1/p' out.txt | tail -1; }

mpi_run() { # P T model tests
  OMP_NUM_THREADS=$2 "${mpirun_[@]}" -np "$1" -x OMP_NUM_THREADS -x PATH \
    "$mpi_bin" "$4" "$3" ./chk prop trace
}
par_run() { # W model tests
  OMP_NUM_THREADS=$1 "$par_bin" "$3" "$2" ./chk prop trace
}

echo "CHB 0.03 0.95" > burn.tests   # 1665 samples
echo "CHB 0.02 0.95" > zero.tests   # 3745 samples

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "Open MPI $(mpirun --version | sed -n 's/.*(Open MPI) //p'); T = $THREADS threads per process;" \
  "stub sample: $MS ms of processor time; median of $REPS runs"
printf '# nothing\n' > none.tests
echo "Start and end of a job that samples nothing (no-test file), seconds:" \
  "smcrun_mpi P = 4: $(median_seconds mpi_run 4 "$THREADS" zero.model none.tests)," \
  "smcrun_par: $(median_seconds par_run "$THREADS" zero.model none.tests)"
echo
echo "Throughput (samples per second of wall time), CHB 0.03 0.95:"
printf '%-3s %-8s %-12s %-12s %-8s\n' P workers smcrun_mpi smcrun_par mpi/par
for p in 1 2 4; do
  workers=$((p * THREADS))
  t_mpi=$(median_seconds mpi_run "$p" "$THREADS" burn.model burn.tests)
  n_mpi=$(samples_of)
  t_par=$(median_seconds par_run "$workers" burn.model burn.tests)
  n_par=$(samples_of)
  r_mpi=$(echo "scale=1; $n_mpi / $t_mpi" | bc)
  r_par=$(echo "scale=1; $n_par / $t_par" | bc)
  printf '%-3s %-8s %-12s %-12s %-8s\n' "$p" "$workers" "$r_mpi" "$r_par" "$(echo "scale=3; $r_mpi / $r_par" | bc)"
done
echo
echo "Overhead per iteration (microseconds): the collectives alone (one MPI_Reduce and one"
echo "MPI_Bcast), and a whole iteration with a zero-duration stub sample, CHB 0.02 0.95:"
printf '%-3s %-8s %-12s %-12s %-12s %-12s\n' P workers collectives smcrun_mpi smcrun_par difference
for p in 1 2 4; do
  workers=$((p * THREADS))
  coll=$(for ((i = 0; i < REPS; ++i)); do "${mpirun_[@]}" -np "$p" ./collectives 200000; done | sort -n | sed -n "$(((REPS + 1) / 2))p")
  t_mpi=$(median_seconds mpi_run "$p" "$THREADS" zero.model zero.tests)
  n_mpi=$(samples_of)
  t_par=$(median_seconds par_run "$workers" zero.model zero.tests)
  n_par=$(samples_of)
  # Iterations: the samples over the workers, rounded up.
  i_mpi=$(((n_mpi + workers - 1) / workers))
  i_par=$(((n_par + workers - 1) / workers))
  u_mpi=$(echo "scale=1; $t_mpi * 1000000 / $i_mpi" | bc)
  u_par=$(echo "scale=1; $t_par * 1000000 / $i_par" | bc)
  printf '%-3s %-8s %-12s %-12s %-12s %-12s\n' "$p" "$workers" "$coll" "$u_mpi" "$u_par" "$(echo "$u_mpi - $u_par" | bc)"
done
