#!/usr/bin/env bash
# Efficiency of smc_mpi with P processes of T threads each against smc with
# P*T threads in one process, on the same machine, for a knock-out sweep,
# a time course and a check of the T-LGL network (examples/tlgl.sbml).
# Both programs run the same command and seed (their outputs are compared
# byte for byte as a cross-check); the wall times are medians of REPS runs,
# the two programs taking turns. mpirun's start-up and end are measured
# apart, as the median wall time of `mpirun -np P smc_mpi --version` (a job
# that starts, reads its command line and ends), and taken off the
# smc_mpi time: efficiency = smc wall / (smc_mpi wall - start-up). The
# model set-up that both programs do alike (the sweep reads 61 variants of
# the model in every process) stays in both times.
#
# Usage: bench/mpi/smc.sh [BUILD_DIR]   (default: build in the source tree)
# Environment: CONFIGS (P x T pairs, default "1x8 2x4 4x2"; pairs with P*T
# above nproc are left out), REPS (runs per figure, default 3).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
smc=$build/src/smc/smc
smc_mpi=$build/src/smc/smc_mpi
for bin in "$smc" "$smc_mpi"; do
  [ -x "$bin" ] || { echo "not built: $bin" >&2; exit 1; }
done
command -v mpirun > /dev/null || { echo "mpirun not found" >&2; exit 1; }
ex=$here/../../examples
cores=$(nproc)
CONFIGS=${CONFIGS:-1x8 2x4 4x2}
REPS=${REPS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/smc-mpi-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

declare -A workload=(
  [sweep]="sweep $ex/tlgl.sbml $ex/tlgl-survival.bltl --steps 60 --vary knockout=* -t CHB\ 0.005\ 0.95 --seed 1"
  [timecourse]="timecourse $ex/tlgl.sbml --steps 100 --delta 0.003 --confidence 0.95 --seed 1"
  [check]="check $ex/tlgl.sbml $ex/tlgl-survival.bltl --steps 60 -t CHB\ 0.0003\ 0.95 --seed 1"
)
mpi() { mpirun --allow-run-as-root --oversubscribe --bind-to none -np "$@"; }
# Wall seconds of one run of a command (its outputs in out.$1, err.$1).
wall() {
  local tag=$1 start end
  shift
  start=$(date +%s.%N)
  "$@" > "out.$tag" 2> "err.$tag" || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Only smc's lines of standard error (Open MPI's notices left out); the
# report's timings and its thread and process counts masked.
own() { grep -v -E '^(CPU time|Wall time|Threads|Processes|Threads per process): ' "$1"; }

echo "Machine: $cores cores (nproc), load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo
echo "| command | P x T | smc, P*T threads (s) | smc_mpi (s) | mpirun start-up (s) | efficiency |"
echo "|---|---|---:|---:|---:|---:|"
for config in $CONFIGS; do
  p=${config%x*} t=${config#*x}
  [ $((p * t)) -le "$cores" ] || { echo "skipped $config: more than $cores cores" >&2; continue; }
  ups=""
  for r in $(seq "$REPS"); do ups="$ups $(wall up mpi "$p" "$smc_mpi" --version)"; done
  up=$(echo "$ups" | median)
  for name in sweep timecourse check; do
    eval "args=(${workload[$name]})"
    locals="" mpis=""
    for r in $(seq "$REPS"); do
      if [ $((r % 2)) = 1 ]; then
        locals="$locals $(wall smc "$smc" "${args[@]}" --threads $((p * t)))"
        mpis="$mpis $(wall mpi mpi "$p" "$smc_mpi" "${args[@]}" --threads "$t")"
      else
        mpis="$mpis $(wall mpi mpi "$p" "$smc_mpi" "${args[@]}" --threads "$t")"
        locals="$locals $(wall smc "$smc" "${args[@]}" --threads $((p * t)))"
      fi
    done
    if ! cmp -s <(own out.smc) <(own out.mpi) || ! cmp -s err.smc <(own err.mpi); then
      echo "$name $config: the outputs differ" >&2
      exit 1
    fi
    l=$(echo "$locals" | median) m=$(echo "$mpis" | median)
    printf '| %s | %s | %.2f | %.2f | %.2f | %.2f |\n' "$name" "$config" "$l" "$m" "$up" \
      "$(echo "$l / ($m - $up)" | bc -l)"
  done
done
echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
