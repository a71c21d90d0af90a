#!/usr/bin/env bash
# Driver overhead: wall time per sample of smcrun with trivial compiled
# tools, against a minimal C program making the same two system() calls per
# sample. Usage: bench/driver/run.sh [build-dir] [samples] [repeats]
# Prints a Markdown table (median wall time of the repeats, peak resident
# size under /usr/bin/time) and the ratio smcrun / baseline. No interpreter
# runs: the stub "python" and the checker are ../stubs/exitcode.c, compiled.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
samples=${2:-4000}
repeats=${3:-5}
smcrun=$build/src/driver/smcrun
[ -x "$smcrun" ] || { echo "no smcrun in $build (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cc -O2 -DEXIT_CODE=0 -o "$work/bin/python" "$here/../stubs/exitcode.c"
cc -O2 -DEXIT_CODE=51 -o "$work/chk" "$here/../stubs/exitcode.c"
cc -O2 -o "$work/baseline" "$here/baseline.c"
cd "$work"
export PATH="$work/bin:$PATH"
: > prop
# CHB with c = 0.5 stops after exactly ceil(ln 2 / (2 delta^2)) samples.
delta=$(awk -v n="$samples" 'BEGIN { printf "%.10g", sqrt(log(2) / (2 * n)) * 1.0000001 }')
echo "CHB $delta 0.5" > tests.txt
n=$("$smcrun" tests.txt model ./chk prop trace | sed -n 's/.*samples = \([0-9]*\),.*/\1/p')
[ -n "$n" ] || { echo "smcrun gave no sample count" >&2; exit 1; }

now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
elapsed() {
  local t0 t1
  t0=$(now); "$@" > /dev/null; t1=$(now)
  echo "$t0 $t1" | awk '{ print $2 - $1 }'
}
# The two programs take turns, so that a change in the machine's load hits
# both alike.
: > drv.times; : > base.times
for _ in $(seq "$repeats"); do
  elapsed "$smcrun" tests.txt model ./chk prop trace >> drv.times
  elapsed ./baseline "$n" >> base.times
done
drv=$(median < drv.times)
base=$(median < base.times)
# Peak resident size under /usr/bin/time: the largest of the program and the
# tools it ran, which are far smaller.
peak() { { /usr/bin/time -f '%M' "$@" > /dev/null; } 2>&1 | tail -n 1; }
drvPeak=$(peak "$smcrun" tests.txt model ./chk prop trace)
basePeak=$(peak ./baseline "$n")
echo "| program | samples | wall (s) | per sample (us) | peak RSS (KiB) |"
echo "|---|---:|---:|---:|---:|"
awk -v n="$n" -v t="$drv" -v m="$drvPeak" 'BEGIN { printf "| smcrun | %d | %.3f | %.1f | %s |\n", n, t, 1e6 * t / n, m }'
awk -v n="$n" -v t="$base" -v m="$basePeak" 'BEGIN { printf "| baseline (two system() calls) | %d | %.3f | %.1f | %s |\n", n, t, 1e6 * t / n, m }'
awk -v a="$drv" -v b="$base" 'BEGIN { printf "\nsmcrun / baseline = %.3f (target at most 1.05)\n", a / b }'
# The ratio within each interleaved pair, whose two runs saw much the same load.
pairs=$(paste drv.times base.times | awk '{ print $1 / $2 }' | median)
printf 'median of the %d pair ratios = %.3f\n' "$repeats" "$pairs"
