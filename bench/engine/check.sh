#!/usr/bin/env bash
# Whole runs of smc check: per sample against the hand-written loop (same
# network, generator and property inline; bench.cpp's `hand` mode), samples
# per second per core against smcrun (the bundled simulator through Debian's
# python3 and bltlcheck), scaling over threads, smc_mpi on 3 processes of 5
# threads against 15 threads, and peak memory against the number of
# samples. Needs the default build (smc, smcrun, bltlcheck, smc_mpi) and
# run.sh's models and bench binary.
#   bench/engine/check.sh [SAMPLES]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${BUILD_DIR:-$repo/build-bench}/engine
build=${SMC_BUILD:-$repo/build}
smc=$build/src/smc/smc
smc_mpi=$build/src/smc/smc_mpi
ex=$repo/examples
samples=${1:-2000000}
[ -x "$out/bench" ] || { echo "run bench/engine/run.sh first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
ln -s /usr/bin/python3 "$tmp/bin/python"

cell=("$ex/cellcycle.bn" -e 'CycD -> (!CycB U<=40 CycE)')
rand=("$out/random60.bn" -e 'F[100,100] N0')
# A test that never decides, so that --max-samples fixes the work.
never=(-t 'CHB 0.000001 0.99' --seed 12345)

now() { date +%s.%N; }
# seconds COMMAND...: the wall seconds of one run (status 3, undecided, is expected).
seconds() {
  local t0 t1
  t0=$(now)
  "$@" > /dev/null 2>&1 || [ $? = 3 ]
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo
echo "| model | hand loop (samples/s) | smc check --threads 1 (samples/s) | smc / hand time per sample |"
echo "|---|---|---|---|"
for model in cell random; do
  n=$samples
  [ $model = random ] && n=$((samples / 20))
  ratios=() hand=() engine=()
  for round in 1 2 3; do
    h=$("$out/bench" hand "$n" | awk -v m=$model '$1 == m { print $2 }')
    if [ $model = cell ]; then args=("${cell[@]}"); else args=("${rand[@]}"); fi
    e=$(seconds "$smc" check "${args[@]}" "${never[@]}" --threads 1 --max-samples "$n")
    ratios+=("$(echo "$e / $h" | bc -l)")
    hand+=("$(echo "$n / $h" | bc -l)")
    engine+=("$(echo "$n / $e" | bc -l)")
  done
  printf '| %s | %.3g | %.3g | %.2f |\n' $model "$(printf '%s\n' "${hand[@]}" | median)" \
    "$(printf '%s\n' "${engine[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)"
done

echo
echo "| model | smcrun (samples/s) | smc check --threads 1 (samples/s) | ratio |"
echo "|---|---|---|---|"
printf 'import os, sys\nsys.path.insert(0, "%s/sim")\nimport boolsim\nboolsim.main(file="%s")\n' \
  "$repo" "$out/random60.bn" > "$tmp/random60.py"
echo 'CycD -> (!CycB U<=40 CycE)' > "$tmp/cell.bltl"
echo 'F[100,100] N0' > "$tmp/random.bltl"
for model in cell random; do
  if [ $model = cell ]; then
    script=$ex/cellcycle.py args=("${cell[@]}") test='CHB 0.1 0.9'
  else
    script=$tmp/random60.py args=("${rand[@]}") test='CHB 0.2 0.9'
  fi
  echo "$test" > "$tmp/tests.txt"
  n=$(awk -v d="${test#CHB }" 'BEGIN { split(d, a, " "); x = log(1 / (1 - a[2])) / (2 * a[1] * a[1]); print (x == int(x)) ? x : int(x) + 1 }')
  s=$(cd "$tmp" && PATH="$tmp/bin:$PATH" seconds "$build/src/driver/smcrun" tests.txt "$script" \
    "$build/src/checker/bltlcheck" "$model.bltl" trace.csv)
  m=$((samples / 4))
  [ $model = random ] && m=$((samples / 40))
  e=$(seconds "$smc" check "${args[@]}" "${never[@]}" --threads 1 --max-samples $m)
  printf '| %s | %.3g | %.3g | %.0f |\n' $model "$(echo "$n / $s" | bc -l)" "$(echo "$m / $e" | bc -l)" \
    "$(echo "($m / $e) / ($n / $s)" | bc -l)"
done

echo
echo "| threads | cell cycle (samples/s) | speed-up | random 60 (samples/s) | speed-up |"
echo "|---|---|---|---|---|"
base_c=0 base_r=0
for t in 1 2 4 8 15; do
  c=$(seconds "$smc" check "${cell[@]}" "${never[@]}" --threads $t --max-samples $((samples * t)))
  r=$(seconds "$smc" check "${rand[@]}" "${never[@]}" --threads $t --max-samples $((samples / 20 * t)))
  rc=$(echo "$samples * $t / $c" | bc -l)
  rr=$(echo "$samples / 20 * $t / $r" | bc -l)
  [ $t = 1 ] && base_c=$rc base_r=$rr
  printf '| %d | %.3g | %.2f | %.3g | %.2f |\n' $t "$rc" "$(echo "$rc / $base_c" | bc -l)" "$rr" \
    "$(echo "$rr / $base_r" | bc -l)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ -x "$smc_mpi" ] && command -v mpirun > /dev/null; then
  # mpirun takes about a second to start three processes: it is measured
  # apart, with a job that ends with status 0 (`--version`). The runs below
  # end undecided (status 3, --max-samples), and a job ending so spends a
  # further while in its abort path: that is measured apart too, as a
  # one-sample run less the launch, and the table takes both off.
  echo
  echo "| run | cell cycle (samples/s) | random 60 (samples/s) |"
  echo "|---|---|---|"
  n=$((samples * 45))
  c15=$(seconds "$smc" check "${cell[@]}" "${never[@]}" --threads 15 --max-samples $n)
  r15=$(seconds "$smc" check "${rand[@]}" "${never[@]}" --threads 15 --max-samples $((n / 50)))
  mpi=(mpirun --allow-run-as-root --oversubscribe --bind-to none -np 3 "$smc_mpi")
  launch=$(seconds "${mpi[@]}" --version)
  one=$(seconds "${mpi[@]}" check "${cell[@]}" "${never[@]}" --threads 5 --max-samples 1)
  c35=$(seconds "${mpi[@]}" check "${cell[@]}" "${never[@]}" --threads 5 --max-samples $n)
  r35=$(seconds "${mpi[@]}" check "${rand[@]}" "${never[@]}" --threads 5 --max-samples $((n / 50)))
  rate() { echo "$1 / $2" | bc -l; }
  printf '| smc check --threads 15 | %.3g | %.3g |\n' "$(rate $n $c15)" "$(rate $((n / 50)) $r15)"
  printf '| mpirun -np 3 smc_mpi check --threads 5 | %.3g | %.3g |\n' "$(rate $n $c35)" \
    "$(rate $((n / 50)) $r35)"
  printf '| the same without the launch (%.2f s) and the end with status 3 (%.2f s) | %.3g | %.3g |\n' \
    "$launch" "$(echo "$one - $launch" | bc -l)" "$(rate $n "($c35 - $one)")" \
    "$(rate $((n / 50)) "($r35 - $one)")"
  printf '| ratio MPI / threads (with launch and end) | %.2f | %.2f |\n' "$(rate $c15 $c35)" "$(rate $r15 $r35)"
  printf '| ratio MPI / threads (without them) | %.2f | %.2f |\n' "$(rate $c15 "($c35 - $one)")" \
    "$(rate $r15 "($r35 - $one)")"
fi

echo
echo "| samples | peak memory (KiB), cell cycle, 4 threads |"
echo "|---|---|"
for n in 100000 1000000 10000000 100000000; do
  kb=$(/usr/bin/time -f '%M' -o "$tmp/rss" "$smc" check "${cell[@]}" "${never[@]}" --threads 4 \
    --max-samples $n > /dev/null 2>&1 || true; tail -n 1 "$tmp/rss")
  printf '| %d | %s |\n' $n "$kb"
done
