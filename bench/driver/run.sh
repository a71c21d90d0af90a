#!/usr/bin/env bash
# Driver overhead: wall time per sample of smcrun with trivial compiled
# tools, against a minimal C loop (spawn.c) that starts the same two tools
# per sample with the same argument vectors, directly with posix_spawnp and
# waitpid, no shell: the floor for a driver that spawns its tools. As an
# extra reference, the old floor: baseline.c, the same two commands through
# system() (so through /bin/sh), in the first three repeats only.
# Usage: bench/driver/run.sh [build-dir] [samples] [repeats]
# Prints a Markdown table (median wall time of the repeats, peak resident
# size under /usr/bin/time), the ratio smcrun / spawn loop (target at most
# 1.02) and the median of the ratios within each interleaved pair. No
# interpreter runs: the stub "python" is tracestub.c (it creates the trace,
# which the driver requires), the checker ../stubs/exitcode.c exiting 51.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
samples=${2:-2000}
repeats=${3:-11}
systemRepeats=$((repeats < 3 ? repeats : 3))
smcrun=$build/src/driver/smcrun
[ -x "$smcrun" ] || { echo "no smcrun in $build (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cc -O2 -o "$work/bin/python" "$here/tracestub.c"
cc -O2 -DEXIT_CODE=51 -o "$work/chk" "$here/../stubs/exitcode.c"
cc -O2 -o "$work/spawn" "$here/spawn.c"
cc -O2 -o "$work/baseline" "$here/baseline.c"
cd "$work"
export PATH="$work/bin:$PATH"
: > prop
# CHB with c = 0.5 stops after exactly ceil(ln 2 / (2 delta^2)) samples.
delta=$(awk -v n="$samples" 'BEGIN { printf "%.10g", sqrt(log(2) / (2 * n)) * 1.0000001 }')
echo "CHB $delta 0.5" > tests.txt
n=$("$smcrun" tests.txt model ./chk prop trace | sed -n 's/.*samples = \([0-9]*\),.*/\1/p')
[ -n "$n" ] || { echo "smcrun gave no sample count" >&2; exit 1; }
[ "$(./spawn "$n")" = "$n $n" ] || { echo "the spawn loop did not count $n successes" >&2; exit 1; }

now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
elapsed() {
  local t0 t1
  t0=$(now); "$@" > /dev/null; t1=$(now)
  echo "$t0 $t1" | awk '{ print $2 - $1 }'
}
# The programs take turns, the first of smcrun and the spawn loop
# alternating, so that a change in the machine's load hits them alike.
: > drv.times; : > spawn.times; : > clear.times; : > system.times
for i in $(seq "$repeats"); do
  if [ $((i % 2)) = 1 ]; then
    elapsed "$smcrun" tests.txt model ./chk prop trace >> drv.times
    elapsed ./spawn "$n" >> spawn.times
    elapsed ./spawn "$n" --clear-trace >> clear.times
  else
    elapsed ./spawn "$n" --clear-trace >> clear.times
    elapsed ./spawn "$n" >> spawn.times
    elapsed "$smcrun" tests.txt model ./chk prop trace >> drv.times
  fi
  [ "$i" -le "$systemRepeats" ] && elapsed ./baseline "$n" >> system.times
done
drv=$(median < drv.times)
spawn=$(median < spawn.times)
clear=$(median < clear.times)
system=$(median < system.times)
# Peak resident size under /usr/bin/time: the largest of the program and the
# tools it ran, which are far smaller.
peak() { { /usr/bin/time -f '%M' "$@" > /dev/null; } 2>&1 | tail -n 1; }
drvPeak=$(peak "$smcrun" tests.txt model ./chk prop trace)
spawnPeak=$(peak ./spawn "$n")
clearPeak=$(peak ./spawn "$n" --clear-trace)
systemPeak=$(peak ./baseline "$n")
row() { # label runs wall peak
  awk -v l="$1" -v r="$2" -v n="$n" -v t="$3" -v m="$4" \
    'BEGIN { printf "| %s | %d | %d | %.3f | %.1f | %s |\n", l, r, n, t, 1e6 * t / n, m }'
}
echo "| program | runs | samples | wall (s) | per sample (us) | peak RSS (KiB) |"
echo "|---|---:|---:|---:|---:|---:|"
row smcrun "$repeats" "$drv" "$drvPeak"
row "spawn loop (two posix_spawnp + waitpid)" "$repeats" "$spawn" "$spawnPeak"
row "spawn loop clearing the trace (lstat + unlink before, lstat after)" "$repeats" "$clear" "$clearPeak"
row "system() loop (two system() calls, reference)" "$systemRepeats" "$system" "$systemPeak"
awk -v a="$drv" -v b="$spawn" 'BEGIN { printf "\nsmcrun / spawn loop = %.3f (target at most 1.02)\n", a / b }'
# The ratio within each interleaved pair, whose two runs saw much the same load.
pairs=$(paste drv.times spawn.times | awk '{ print $1 / $2 }' | median)
printf 'median of the %d pair ratios = %.3f\n' "$repeats" "$pairs"
awk -v a="$drv" -v b="$clear" 'BEGIN { printf "smcrun / spawn loop clearing the trace = %.3f\n", a / b }'
pairs=$(paste drv.times clear.times | awk '{ print $1 / $2 }' | median)
printf 'median of the %d pair ratios against it = %.3f\n' "$repeats" "$pairs"
awk -v a="$drv" -v b="$system" 'BEGIN { printf "smcrun / system() loop = %.3f (reference)\n", a / b }'
