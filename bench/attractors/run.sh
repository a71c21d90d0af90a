#!/usr/bin/env bash
# Synchronous attractors and basins of a 25-node network: smc attractors
# (one thread, and every core) against BoolNet's exhaustive search
# (getAttractors(type = "synchronous")), run side by side on the same
# machine and the same network, which BoolNet generates (a seeded random
# NK network, N = 25, K = 2) and writes in its text format. Both sides
# must report the same basins; the figures are the median wall times of
# REPEATS interleaved runs and their ratios.
#
#   bench/attractors/run.sh [BUILD_DIR] [REPEATS] [WORK_DIR]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$HERE/../../build}
REPEATS=${2:-3}
WORK=${3:-$BUILD/bench-attractors}
SMC=$BUILD/src/smc/smc
command -v Rscript > /dev/null || { echo "Rscript is not installed" >&2; exit 1; }
mkdir -p "$WORK"
cd "$WORK"
# At most 6 threads: the machine is shared.
CORES=$(( $(nproc) < 6 ? $(nproc) : 6 ))

Rscript - << 'R'
suppressPackageStartupMessages(library(BoolNet))
set.seed(2025)
net <- generateRandomNKNetwork(25, 2, readableFunctions = TRUE)
saveNetwork(net, "net25.txt")
R

now() { date +%s.%N; }
boolnet=() ours1=() oursT=()
rm -f boolnet.inner
for r in $(seq "$REPEATS"); do
  t0=$(now)
  Rscript -e 'suppressPackageStartupMessages(library(BoolNet))
    net <- loadNetwork("net25.txt")
    t <- system.time(a <- getAttractors(net, type = "synchronous"))[["elapsed"]]
    cat(t, file = "boolnet.inner", append = TRUE); cat("\n", file = "boolnet.inner", append = TRUE)
    b <- sort(sapply(a$attractors, function(x) x$basinSize), decreasing = TRUE)
    writeLines(format(b, scientific = FALSE, trim = TRUE), "boolnet.basins")' > /dev/null
  t1=$(now)
  "$SMC" attractors net25.txt --json --states --threads 1 > ours1.json
  t2=$(now)
  "$SMC" attractors net25.txt --json --states --threads "$CORES" > oursT.json
  t3=$(now)
  boolnet+=("$(echo "$t1 - $t0" | bc)") ours1+=("$(echo "$t2 - $t1" | bc)") oursT+=("$(echo "$t3 - $t2" | bc)")
done
grep -o '"basin":[0-9]*' ours1.json | cut -d: -f2 | sort -rn > ours.basins
cmp -s ours.basins boolnet.basins || { echo "the basins differ" >&2; diff ours.basins boolnet.basins >&2; exit 1; }
cmp -s ours1.json oursT.json || { echo "one thread and $CORES threads differ" >&2; exit 1; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
b=$(median "${boolnet[@]}") o1=$(median "${ours1[@]}") oT=$(median "${oursT[@]}")
bi=$(median $(cat boolnet.inner))
echo "attractors: $(wc -l < ours.basins), basins equal; $REPEATS repeats, median wall seconds"
echo "| program | seconds | BoolNet's getAttractors alone / program | BoolNet's whole Rscript / program |"
echo "|---|---|---|---|"
echo "| BoolNet getAttractors (inside R, system.time) | $bi | 1 | |"
echo "| BoolNet, the whole Rscript (start-up, loadNetwork) | $b | | 1 |"
echo "| smc attractors --threads 1 (whole process) | $o1 | $(echo "scale=2; $bi / $o1" | bc) | $(echo "scale=2; $b / $o1" | bc) |"
echo "| smc attractors --threads $CORES (whole process) | $oT | $(echo "scale=2; $bi / $oT" | bc) | $(echo "scale=2; $b / $oT" | bc) |"
