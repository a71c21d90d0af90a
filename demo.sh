#!/usr/bin/env bash
# Builds the programs and runs the main job on the bundled published model,
# the mammalian cell-cycle network (Faure et al. 2006): first `smc check`,
# in one process, with the eight tests of examples/cellcycle.txt and then a
# tighter estimate; then the driver programs, smcrun and smcrun_par, on the
# same tests with the bundled simulator and checker as outside programs.
# The model scripts of the driver programs run in Debian's python3 when it is
# there (SMC_PYTHON, unless already set), not in whatever `python` on PATH is.
set -eu
cd "$(dirname "$0")"
tools/deps.sh demo
echo "== configuring the build (build/)"
cmake --preset default > /dev/null
echo "== building smc, the driver programs and bltlcheck on $(nproc) CPUs (a minute or a few)"
cmake --build build -j "$(nproc)" --target smc smcrun smcrun_par bltlcheck > /dev/null
echo

work=$(mktemp -d "${TMPDIR:-/tmp}/smc-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
ex=examples
args=("$ex/cellcycle.txt" "$ex/cellcycle.py" build/src/checker/bltlcheck
      "$ex/cellcycle-order.bltl" "$work/trace.csv")

echo "== smc check: does cyclin E come no later than cyclin B? (probability about 0.92)"
build/src/smc/smc check "$ex/cellcycle.bn" "$ex/cellcycle-order.bltl" -f "$ex/cellcycle.txt"
echo
echo "== smc check: the same probability to within 0.01"
build/src/smc/smc check "$ex/cellcycle.bn" "$ex/cellcycle-order.bltl" -t 'CHB 0.01 0.99' -t 'CS 0.01 0.99'
echo

if [ -z "${SMC_PYTHON:-}" ] && [ -x /usr/bin/python3 ]; then
  export SMC_PYTHON=/usr/bin/python3
fi
interpreter=${SMC_PYTHON:-python}
echo "== the driver programs: one simulator process and one checker process per sample;"
echo "   the model runs in $interpreter ($("$interpreter" --version 2> /dev/null || echo "not found"))"
echo "== smcrun"
build/src/driver/smcrun "${args[@]}"
echo
echo "== smcrun_par, with $(nproc) threads"
build/src/driver/smcrun_par "${args[@]}"
