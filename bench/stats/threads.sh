#!/usr/bin/env bash
# The tests' update against the samplers: wall time of `smc check` on the
# cell cycle (cellcycle-order.bltl, p about 0.92) with THREADS threads (8)
# and a fixed number of samples (10^7), for BEST and CS lines that do not
# decide within them, against CHB (whose update is a comparison) in the
# same round; rounds rotate the order; the ratio is the median of the
# per-round ratios. Pinned to CPUS (default 2-14). No interpreter.
#   bench/stats/threads.sh [BUILD_DIR] [SAMPLES] [ROUNDS]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$repo/build}
samples=${2:-10000000}
rounds=${3:-5}
threads=${THREADS:-8}
cpus=${CPUS:-2-14}
smc=$build/src/smc/smc
[ -x "$smc" ] || { echo "threads.sh: no $smc" >&2; exit 1; }
lines=('CHB 0.000001 0.99' 'BEST 0.0001 0.99 1 1' 'CS 0.0001 0.99')
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A walls ratios
echo "CPUs $cpus, $threads threads, $samples samples, $rounds rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  declare -A wall=()
  for k in 0 1 2; do
    line=${lines[$(((k + round) % 3))]}
    t0=$(now)
    out=$(taskset -c "$cpus" "$smc" check "$repo/examples/cellcycle.bn" \
      "$repo/examples/cellcycle-order.bltl" -t "$line" --seed 12345 --threads "$threads" \
      --max-samples "$samples" 2> /dev/null | head -1) || true
    t1=$(now)
    case $out in *undecided*) ;; *) echo "threads.sh: $line decided: $out" >&2; exit 1 ;; esac
    wall[$line]=$(echo "$t1 - $t0" | bc -l)
  done
  for line in "${lines[@]}"; do
    walls[$line]+="${wall[$line]} "
    ratios[$line]+="$(echo "${wall[$line]} / ${wall[${lines[0]}]}" | bc -l) "
  done
done
echo
echo "| test line | wall time (s), median | ratio to CHB, median of rounds |"
echo "|---|---|---|"
for line in "${lines[@]}"; do
  printf '| `%s` | %.3f | %.3f |\n' "$line" "$(printf '%s\n' ${walls[$line]} | median)" \
    "$(printf '%s\n' ${ratios[$line]} | median)"
done
