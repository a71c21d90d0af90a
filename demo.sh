#!/usr/bin/env bash
# Builds everything and runs the main job on the bundled published model:
# the six tests of examples/cellcycle.txt on the mammalian cell-cycle
# network (Faure et al. 2006), first with smcrun, then with smcrun_par.
# The model runs in Debian's python3 when it is there (SMC_PYTHON, unless
# already set), not in whatever `python` on PATH is.
set -eu
cd "$(dirname "$0")"
tools/deps.sh demo
cmake --preset default > /dev/null
cmake --build build -j "$(nproc)" > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/smc-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
args=(examples/cellcycle.txt examples/cellcycle.py build/src/checker/bltlcheck
      examples/cellcycle-order.bltl "$work/trace.csv")

if [ -z "${SMC_PYTHON:-}" ] && [ -x /usr/bin/python3 ]; then
  export SMC_PYTHON=/usr/bin/python3
fi
interpreter=${SMC_PYTHON:-python}
echo "== the model runs in $interpreter ($("$interpreter" --version 2> /dev/null || echo "not found"))"
echo "== smcrun: does cyclin E come no later than cyclin B? (probability about 0.92)"
build/src/driver/smcrun "${args[@]}"
echo
echo "== smcrun_par, with $(nproc) threads"
build/src/driver/smcrun_par "${args[@]}"
