#!/usr/bin/env bash
# Whether two smc programs print the same results: `smc check` with BEST
# and CS lines that decide after a few hundred to a few million samples
# (and one that does not), on the cell cycle and T-LGL, three seeds each,
# 4 and 8 threads; everything but the time lines compared byte for byte.
# For a change that must leave every decision and number as it was: build
# the old program, then run this with both.
#   bench/stats/outputs.sh OLD_SMC NEW_SMC
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
old=$1 new=$2
ex=$repo/examples
runs=0 differ=0
while IFS='|' read -r model prop test threads; do
  for seed in 1 7 12345; do
    args=("$ex/$model" "$ex/$prop" -t "$test" --seed "$seed" --threads "$threads" --max-samples 3000000)
    [ "$model" = tlgl.sbml ] && args+=(--steps 60 --scheme async)
    a=$(taskset -c "${CPUS:-2-14}" "$old" check "${args[@]}" 2>&1 | grep -v 'time:')
    b=$(taskset -c "${CPUS:-2-14}" "$new" check "${args[@]}" 2>&1 | grep -v 'time:')
    runs=$((runs + 1))
    if [ "$a" != "$b" ]; then
      differ=$((differ + 1))
      echo "differs: $model $prop '$test' seed $seed"
      diff <(echo "$a") <(echo "$b")
    fi
    echo "$a" | head -1
  done
done << 'LIST'
cellcycle.bn|cellcycle-order.bltl|BEST 0.01 0.95 1 1|4
cellcycle.bn|cellcycle-order.bltl|BEST 0.001 0.99 1 1|8
cellcycle.bn|cellcycle-order.bltl|BEST 0.0005 0.9 2 3|8
cellcycle.bn|cellcycle-mitosis.bltl|BEST 0.002 0.95 0.5 0.5|8
cellcycle.bn|cellcycle-order.bltl|CS 0.01 0.95|4
cellcycle.bn|cellcycle-order.bltl|CS 0.001 0.99|8
cellcycle.bn|cellcycle-order.bltl|CS 0.0003 0.95|8
cellcycle.bn|cellcycle-mitosis.bltl|CS 0.002 0.9|8
tlgl.sbml|tlgl-apoptosis.bltl|CS 0.005 0.95|8
tlgl.sbml|tlgl-apoptosis.bltl|BEST 0.005 0.95 1 1|8
tlgl.sbml|tlgl-apoptosis.bltl|BEST 0.002 0.99 1 1|8
LIST
echo "$runs runs, $differ differ"
[ "$differ" = 0 ]
