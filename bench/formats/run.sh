#!/usr/bin/env bash
# The model readers on large networks: wall time of `smc convert` from a
# .bnet and from a BoolNet text file of N nodes to .bnet, against the same
# conversion from the .bn file of the same network, run side by side (the
# three alternate, R rounds, the median of each kept). The network: node
# g_i reads g_(3i mod N), g_(7i+1 mod N) and one of 1000 inputs, so every
# name is looked up many times across the file. Prints one line per format
# with its median and its ratio to the .bn reader's.
#
#   bench/formats/run.sh [BUILD_DIR [N [ROUNDS]]]
#
# BUILD_DIR defaults to build, N to 100000, ROUNDS to 3. Nothing asserts on
# a timing; the ratio is the figure (bench/formats/README.md).
set -euo pipefail
SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$SRC/build}
N=${2:-100000}
ROUNDS=${3:-3}
SMC=$BUILD/src/smc/smc
[ -x "$SMC" ] || { echo "no $SMC: build first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

/usr/bin/python3 - "$N" "$WORK" <<'PY'
import sys
n, work = int(sys.argv[1]), sys.argv[2]
rules = ["g%d, g%d & !g%d | x%d" % (i, 3 * i % n, (7 * i + 1) % n, i % 1000) for i in range(n)]
with open(work + "/m.bnet", "w") as f:
    f.write("\n".join(rules) + "\n")
with open(work + "/m.txt", "w") as f:
    f.write("targets, factors\n" + "\n".join(rules) + "\n")
PY
# The .bn file is our own writer's text of the same network.
"$SMC" convert "$WORK/m.bnet" "$WORK/m.bn"

# Seconds of one conversion, by GNU time.
seconds() {
  /usr/bin/time -f %e -o "$WORK/time" "$SMC" convert "$@" "$WORK/out.bnet" > /dev/null
  cat "$WORK/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$WORK/bn.t"; : > "$WORK/bnet.t"; : > "$WORK/boolnet.t"
for _ in $(seq "$ROUNDS"); do
  seconds "$WORK/m.bn" >> "$WORK/bn.t"
  seconds "$WORK/m.bnet" >> "$WORK/bnet.t"
  seconds --from boolnet "$WORK/m.txt" >> "$WORK/boolnet.t"
done
bn=$(median < "$WORK/bn.t")
echo "nodes: $N, rounds: $ROUNDS (median wall seconds of smc convert to .bnet)"
for f in bn bnet boolnet; do
  t=$(median < "$WORK/$f.t")
  awk -v f="$f" -v t="$t" -v b="$bn" 'BEGIN { printf "%-8s %8.2f s  %5.2f x the .bn reader\n", f, t, (b > 0 ? t / b : 0) }'
done
