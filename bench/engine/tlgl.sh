#!/usr/bin/env bash
# T-LGL benchmark (bench/engine/tlgl.cpp): the engine on the asynchronous
# T-LGL network against a bit-packed hand loop with the same draws, one
# sample at a time, then whole runs of `smc check --threads 1` against the
# hand loop over the same samples (the success counts must agree). Pinned
# to one core (CORE, default the last of the process's CPU set). Needs the
# default build (smc). No interpreter is timed (/usr/bin/python3 only
# writes the packed rules).
# SRC=DIR builds the engine's side from another checkout's src (for a
# before/after pair: SRC=/tmp/old/src after `git archive COMMIT src | tar
# -x -C /tmp/old`); the whole runs then still time this build's smc.
#   bench/engine/tlgl.sh [SAMPLES [ROUNDS]]     # defaults 200000 and 5
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${BUILD_DIR:-$repo/build-bench}/engine
build=${SMC_BUILD:-$repo/build}
smc=$build/src/smc/smc
samples=${1:-200000}
rounds=${2:-5}
core=${CORE:-$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')}
mkdir -p "$out"
"$smc" convert "$repo/examples/tlgl.sbml" "$out/tlgl-model.bn"
printf '@steps 60\n@scheme async\n' >> "$out/tlgl-model.bn"
/usr/bin/python3 "$here/gen_bitpacked.py" "$out/tlgl-model.bn" "$out/tlgl_packed.inc"
src=${SRC:-$repo/src}
checker=$(ls "$src"/checker/*.cpp | grep -v '/main\.cpp$')
# shellcheck disable=SC2086
# The hand loop gathers a rule's inputs with pext where the processor has it.
bmi2=
grep -qw bmi2 /proc/cpuinfo && bmi2=-mbmi2
"${CXX:-g++}" -std=c++17 -O2 -DNDEBUG -Wall -Wextra $bmi2 -I "$src/engine" -I "$src/checker" \
  -I "$src/study" -I "$src/common" -I "$out" \
  "$here/tlgl.cpp" "$src"/engine/*.cpp $checker -o "$out/tlgl" -pthread

echo "core $core; load average $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) CPUs"
echo
taskset -c "$core" "$out/tlgl" "$samples" "$rounds" "$out/tlgl-model.bn"

# Whole runs: a test that never decides and --max-samples fix the work.
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
n=$((samples * 5))
ratios=() hand=() engine=()
for round in $(seq 1 "$rounds"); do
  read -r h hc < <(taskset -c "$core" "$out/tlgl" hand "$n" "$out/tlgl-model.bn")
  t0=$(now)
  line=$(taskset -c "$core" "$smc" check "$out/tlgl-model.bn" -e 'F<=20 Apoptosis' \
    -t 'CHB 0.000001 0.99' --seed 12345 --threads 1 --max-samples "$n" 2> /dev/null | head -1) || true
  t1=$(now)
  e=$(echo "$t1 - $t0" | bc -l)
  ec=$(echo "$line" | sed -n 's/.*successes = \([0-9]*\).*/\1/p')
  [ "$ec" = "$hc" ] || { echo "tlgl.sh: smc check counted $ec successes, the hand loop $hc" >&2; exit 1; }
  ratios+=("$(echo "$e / $h" | bc -l)")
  hand+=("$(echo "$n / $h" | bc -l)")
  engine+=("$(echo "$n / $e" | bc -l)")
done
echo
echo "| whole run, $n samples | hand loop (samples/s) | smc check --threads 1 (samples/s) | smc / hand time |"
echo "|---|---|---|---|"
printf '| T-LGL async, F<=20 Apoptosis | %.3g | %.3g | %.3f |\n' \
  "$(printf '%s\n' "${hand[@]}" | median)" "$(printf '%s\n' "${engine[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | median)"
