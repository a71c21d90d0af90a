#!/usr/bin/env bash
# The statistical tests' update cost: builds updatecost (g++ -O2, against
# the sources of src/stats and GSL) and prints its Markdown table. Not part
# of the test run.
#
#   bench/stats/run.sh [WORK_DIR] [updates per row]
set -euo pipefail

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=${1:-$SRC/build-bench}
mkdir -p "$WORK"
g++ -std=c++17 -O2 -I"$SRC/src/stats" "$SRC/bench/stats/updatecost.cpp" "$SRC"/src/stats/*.cpp \
  $(pkg-config --cflags --libs gsl) -o "$WORK/updatecost"
"$WORK/updatecost" "${2:-2000000}"
