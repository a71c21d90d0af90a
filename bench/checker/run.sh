#!/usr/bin/env bash
# The trace checker's benchmark: builds bltlcheck (Release, g++) and the
# helpers, generates a 10^6-row, 10-variable trace, and prints a table of
# median wall time and peak memory of bltlcheck against a minimal
# from_chars CSV reader, the start-up cost on a tiny trace, and how far
# bltlcheck reads when the verdict is known early, a Boolean trace against
# an integer and a double reader, the same trace side by side with the
# integer reader (interleaved repeats, CHECKER_REPS, default 31, ratio of
# the medians), and the in-process Monitor against an inline evaluation.
# Not part of the test run; no interpreter is involved (all programs are
# compiled C++).
#
#   bench/checker/run.sh [WORK_DIR]      (default: build-bench in the tree)
set -euo pipefail

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
HERE=$SRC/bench/checker
WORK=${1:-$SRC/build-bench}
mkdir -p "$WORK"

cmake -S "$SRC" -B "$WORK/cmake" -DCMAKE_BUILD_TYPE=Release -DSMC_BUILD_TESTS=OFF \
  > "$WORK/configure.log" 2>&1 || { cat "$WORK/configure.log"; exit 1; }
cmake --build "$WORK/cmake" --target bltlcheck -j6 > "$WORK/build.log"
BLTLCHECK=$WORK/cmake/src/checker/bltlcheck
CXX="g++ -std=c++17 -O2"
$CXX "$HERE/gentrace.cpp" -o "$WORK/gentrace"
$CXX "$HERE/minread.cpp" -o "$WORK/minread"
$CXX "$HERE/measure.cpp" -o "$WORK/measure"
$CXX "$HERE/compare.cpp" -o "$WORK/compare"
LIB=$(ls "$SRC"/src/checker/*.cpp | grep -v /main.cpp)
$CXX -I"$SRC/src/checker" -I"$SRC/src/common" "$HERE/rowsread.cpp" $LIB -o "$WORK/rowsread"
$CXX -I"$SRC/src/checker" -I"$SRC/src/common" "$HERE/monitorbench.cpp" $LIB -o "$WORK/monitorbench"

cd "$WORK"
[ -s big.csv ] || ./gentrace 1000000 500000 > big.csv
[ -s bool.csv ] || ./gentrace --bool 1000000 500000 > bool.csv
printf 'G<=1e7 ((b5 >= 0 & b6 < 2) | b1 + b2 > 5)\n' > wholeb.bltl
printf 'G<=1e7 b9 >= 0\n' > readonly.bltl
printf 'G<=2000000 true\n' > true.bltl
printf 'time,b0,r0\n0,0,0.5\n1,1,0.25\n2,0,0.75\n' > tiny.csv
printf 'G<=1e7 ((r0 >= 0 & r1 < 1) | b1 + b2 > 5)\n' > whole.bltl
printf 'F<=10 b0\n' > short.bltl
printf 'F<=1e6 b0\n' > long.bltl
printf 'G<=5 (r0 < 1) & F<=1 (b0 | r0 >= 0)\n' > tinyp.bltl

row() { # label reps command...
  local label=$1 reps=$2
  shift 2
  read -r ms kb code < <(./measure "$reps" "$@")
  printf '%-44s %10s %10s %6s\n' "$label" "$ms" "$kb" "$code"
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "trace: $(wc -l < big.csv) lines, $(du -m big.csv | cut -f1) MB"
printf '%-44s %10s %10s %6s\n' "case" "median ms" "peak KiB" "exit"
row "minimal reader, keeping all values" 5 ./minread big.csv
row "minimal reader, parsing only (--stream)" 5 ./minread --stream big.csv
row "bltlcheck G<=1e7 (...), 10^6 rows (whole)" 5 "$BLTLCHECK" whole.bltl big.csv
row "bltlcheck F<=10 b0, 10^6 rows" 5 "$BLTLCHECK" short.bltl big.csv
row "bltlcheck F<=1e6 b0, b0 at row 500000" 5 "$BLTLCHECK" long.bltl big.csv
row "bltlcheck start-up, 3-row trace" 200 "$BLTLCHECK" tinyp.bltl tiny.csv
row "/bin/true (process start-up alone)" 200 /bin/true
echo "Boolean trace, 10^6 rows x 10 columns of 0/1: $(du -m bool.csv | cut -f1) MB;" \
  "five interleaved rounds of 5 runs each"
printf '%-44s %10s %10s %6s\n' "case" "median ms" "peak KiB" "exit"
for round in 1 2 3 4 5; do
  row "integer reader (--stream --int)" 5 ./minread --stream --int bool.csv
  row "double reader (--stream)" 5 ./minread --stream bool.csv
  row "bltlcheck G<=1e7 b9 >= 0 (reading)" 5 "$BLTLCHECK" readonly.bltl bool.csv
  row "bltlcheck G<=1e7 (...) on bool.csv" 5 "$BLTLCHECK" wholeb.bltl bool.csv
done
REPS=${CHECKER_REPS:-31}
echo "Boolean trace, side by side with the integer reader (--stream --int):" \
  "$REPS interleaved repeats, ratio of the medians"
printf '%-56s %10s %10s %8s\n' "case" "reader ms" "bltlcheck" "ratio"
for p in true readonly wholeb; do
  read -r ma mb ratio _ code < <(./compare "$REPS" ./minread --stream --int bool.csv -- \
    "$BLTLCHECK" $p.bltl bool.csv)
  printf '%-56s %10s %10s %8s\n' "side by side: bltlcheck $(cat $p.bltl) (exit $code)" "$ma" "$mb" "$ratio"
done
echo "in-process Monitor against an inline evaluation (ns per sample):"
./monitorbench
echo "rows read before the verdict:"
for p in whole short long; do
  printf '  %-12s %s\n' "$p.bltl" "$(./rowsread $p.bltl big.csv)"
done
