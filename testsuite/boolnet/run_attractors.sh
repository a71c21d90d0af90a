#!/usr/bin/env bash
# The attractor agreement with R's BoolNet: on BoolNet's cell-cycle
# network and seeded random NK networks (attractors.R), smc attractors
# must give BoolNet's synchronous attractors and basins exactly; under
# single updates (BoolNet's "asynchronous") the same attractors as BoolNet
# started from every state, and every attractor BoolNet finds from its
# random start states must be one of ours.
#
#   run_attractors.sh SMC SOURCE_DIR WORK_DIR
#
# Exit status 77 (reported as skipped) without Rscript, BoolNet or python3.
set -euo pipefail
SMC=$1
SRC=$2
WORK=$3
HERE=$SRC/testsuite/boolnet

command -v Rscript > /dev/null || { echo "SKIPPED: Rscript is not installed"; exit 77; }
command -v python3 > /dev/null || { echo "SKIPPED: python3 is not installed"; exit 77; }
Rscript -e 'suppressPackageStartupMessages(library(BoolNet))' > /dev/null 2>&1 ||
  { echo "SKIPPED: the R package BoolNet is not installed"; exit 77; }

rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
Rscript "$HERE/attractors.R" .

# Our JSON Lines as BoolNet's lines: "basin states..." (sync) or the
# states (async); both sides then rotated (sync) or sorted (async) the
# same way and the lines sorted.
canon() {
  python3 - "$@" << 'PY'
import json, sys
mode, path = sys.argv[1], sys.argv[2]
def rot(states):
    i = states.index(min(states))
    return states[i:] + states[:i]
out = []
if mode.startswith("json"):
    for r in [json.loads(l) for l in open(path)][1:]:
        if mode == "json-sync":
            out.append(" ".join([str(r["basin"])] + rot(r["states"])))
        else:
            out.append(" ".join(sorted(r["states"])))
else:
    for t in (l.split() for l in open(path)):
        if mode == "sync":
            out.append(" ".join([t[0]] + rot(t[1:])))
        else:
            out.append(" ".join(sorted(t)))
for l in sorted(out):
    print(l)
PY
}

count=0
for net in *.sync; do
  name=${net%.sync}
  "$SMC" attractors "$name.txt" --json --states > "$name.ours-sync"
  canon json-sync "$name.ours-sync" > a
  canon sync "$name.sync" > b
  diff -u b a || { echo "$name: synchronous attractors differ from BoolNet's"; exit 1; }
  "$SMC" attractors "$name.txt" --scheme single --json --states > "$name.ours-single"
  canon json-async "$name.ours-single" > a
  if [ -f "$name.all" ]; then
    canon async "$name.all" > b
    diff -u b a || { echo "$name: single-update attractors differ from BoolNet's from every state"; exit 1; }
  fi
  if [ -f "$name.random" ]; then
    canon async "$name.random" > b
    missing=$(comm -23 b a | wc -l)
    [ "$missing" = 0 ] || { echo "$name: BoolNet found $missing attractors that we do not"; exit 1; }
  fi
  count=$((count + 1))
done
[ $count -ge 5 ] || { echo "attractors.R wrote only $count networks"; exit 1; }
echo "BoolNet's attractors agree on $count networks"
