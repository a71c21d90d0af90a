#!/usr/bin/env bash
# The knock-out screen against separate checks, side by side: `smc sweep
# --vary knockout=*` on the T-LGL network (60 knock-outs and the unmodified
# model) against one `smc check --fix NODE=0` per knock-out (60 runs), the
# same seed, test and threads, in alternating rounds so that the machine's
# load falls on both alike. Prints each round's wall times, the median
# ratio sweep/checks, and checks that every check's counts are its sweep
# row's (the same samples). Optionally a baseline smc (BASE_SMC) runs the
# same sweep in the same rounds, for the ratio new/old.
#   bench/sweep/knockouts.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
rounds=${2:-5}
smc=$build/src/smc/smc
ex=$here/../../examples
test=${TEST:-CS 0.02 0.95}
threads=${THREADS:-2}
common=("$ex/tlgl.sbml" "$ex/tlgl-apoptosis.bltl" --steps 20 --scheme async -t "$test" --seed 1
  --threads "$threads")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
nodes=$("$smc" sweep "${common[@]}" --vary 'knockout=*' 2> /dev/null | awk -F, 'NR > 2 && $2 != "B - A" { print $1 }')

sweeps=() checks=() olds=()
for ((r = 1; r <= rounds; ++r)); do
  t0=$(now)
  "$smc" sweep "${common[@]}" --vary 'knockout=*' > "$work/sweep.csv" 2> /dev/null
  t1=$(now)
  for n in $nodes; do
    "$smc" check "${common[@]}" --fix "$n=0" > "$work/check.$n" 2> /dev/null
  done
  t2=$(now)
  if [ -n "${BASE_SMC:-}" ]; then
    "$BASE_SMC" sweep "${common[@]}" --vary 'knockout=*' > "$work/old.csv" 2> /dev/null
    t3=$(now)
    olds+=("$(echo "$t3 - $t2" | bc)")
  fi
  sweeps+=("$(echo "$t1 - $t0" | bc)")
  checks+=("$(echo "$t2 - $t1" | bc)")
  echo "round $r: sweep ${sweeps[-1]} s, 60 checks ${checks[-1]} s${BASE_SMC:+, baseline sweep ${olds[-1]} s}"
done

# Every check's counts are its sweep row's.
for n in $nodes; do
  want=$(awk -F, -v n="$n" '$1 == n && $2 != "B - A" { print "successes = " $7 ", samples = " $8 }' "$work/sweep.csv")
  grep -q -- "$want" "$work/check.$n" || { echo "check of $n: not the sweep row's counts ($want)"; exit 1; }
done

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
ms=$(median "${sweeps[@]}") mc=$(median "${checks[@]}")
echo "median: sweep $ms s, 60 checks $mc s, ratio sweep/checks $(echo "scale=3; $ms / $mc" | bc)"
if [ -n "${BASE_SMC:-}" ]; then
  mo=$(median "${olds[@]}")
  echo "median: baseline sweep $mo s, ratio sweep/baseline $(echo "scale=3; $ms / $mo" | bc)"
fi
