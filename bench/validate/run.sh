#!/usr/bin/env bash
# The full statistical validation: builds the `validate` program (Release,
# g++), runs it (10000 runs per point by default, all cores) and draws the
# plots with gnuplot (Debian package gnuplot-nox). Writes docs/validation/
# tables.md, the data files and the PNGs that docs/validation.md shows. No
# interpreter is involved; takes about two minutes of wall time on 15 cores.
#
#   bench/validate/run.sh [BUILD_DIR] [validate options, e.g. --runs 1000]
set -euo pipefail

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$SRC/build-validate}
shift || true
OUT=$SRC/docs/validation
"$SRC/tools/deps.sh" bench
mkdir -p "$BUILD" "$OUT"

cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > "$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log"; exit 1; }
cmake --build "$BUILD" --target validate validate_compare -j8 > "$BUILD/build.log"
"$BUILD/testsuite/validation/validate" --out "$OUT" "$@"
"$BUILD/testsuite/validation/validate_compare" --threads 8 > "$OUT/compare.md.new"
{ printf "# smc compare: coverage and sample counts (bench/validate/compare.cpp)\n\n"; cat "$OUT/compare.md.new"; } > "$OUT/compare.md" && rm "$OUT/compare.md.new"
gnuplot -e "dir='$OUT'" "$SRC/bench/validate/plot.gp"
echo "run.sh: tables in $OUT/tables.md, plots in $OUT/*.png"
