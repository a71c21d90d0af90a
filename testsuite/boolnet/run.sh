#!/usr/bin/env bash
# The BoolNet agreement tests: R's BoolNet is the reference for what the
# field's formats mean. BoolNet writes its shipped networks and seeded
# random ones (export.R); we read both its SBML-qual and its text and
# compare our synchronous transitions, attractors and basins with its own;
# its fixed genes must be held, and written back so that it reads them fixed;
# the networks outside our semantics must be refused; we write SBML-qual and
# BoolNet text from its networks and from our examples, BoolNet reads them
# back (import.R) and its transitions must equal those of the model we
# wrote. Finally the async-scheme measurement for docs/formats.md.
#
#   run.sh BNAGREE SOURCE_DIR WORK_DIR
#
# Exit status 77 (reported as skipped) without Rscript or the R packages
# BoolNet and XML (which BoolNet's loadSBML needs).
set -euo pipefail
TOOL=$1
SRC=$2
WORK=$3
HERE=$SRC/testsuite/boolnet

if ! command -v Rscript > /dev/null; then
  echo "SKIPPED: Rscript is not installed"
  exit 77
fi
if ! Rscript -e 'suppressPackageStartupMessages({library(BoolNet); library(XML)})' > /dev/null 2>&1; then
  echo "SKIPPED: the R packages BoolNet and XML are not installed"
  exit 77
fi

rm -rf "$WORK"
mkdir -p "$WORK/boolnet" "$WORK/ours"
cd "$WORK"
Rscript "$HERE/export.R" boolnet

# 1. BoolNet's networks, read from its two exports.
networks=()
for table in boolnet/*.table; do
  networks+=("$(basename "$table" .table)")
done
[ ${#networks[@]} -ge 4 ] || { echo "export.R wrote too few networks"; exit 1; }
for name in "${networks[@]}"; do
  for pair in "txt boolnet" "sbml sbml"; do
    set -- $pair
    "$TOOL" table "boolnet/$name.$1" "$2" "boolnet/$name.table" all
    "$TOOL" attractors "boolnet/$name.$1" "$2" "boolnet/$name.attr"
  done
done

# 1b. The genes that fixGenes fixed, which toSBML writes as constant
# species: held at their value under noise, written back as constant rules
# (text) and constant species (SBML), so that BoolNet's successor of every
# state, a gene fixed at 1 at either value included, is that of its own
# network. A gene fixed at 0 goes out with maxLevel 0: it has no level 1,
# and the states where it is 1 are left out.
"$TOOL" fixed boolnet/fixed10.sbml sbml boolnet/fixed10.fixed
"$TOOL" convert boolnet/fixed10.sbml sbml ours/fixed10-sbml.txt boolnet
"$TOOL" convert boolnet/fixed10.sbml sbml ours/fixed10-sbml.sbml sbml
Rscript "$HERE/import.R" ours/fixed10-sbml.txt ours/fixed10-sbml.sbml 2> "$WORK/import-fixed.log" ||
  { cat "$WORK/import-fixed.log"; exit 1; }
# The states where every gene fixed at 0 is 0 (header line kept).
zeroFixed() {
  awk -v fixed=boolnet/fixed10.fixed 'BEGIN { while ((getline l < fixed) > 0) { split(l, f, " "); if (f[2] == 0) z[f[1]] = 1 } }
    NR == 1 { for (i = 1; i <= NF; i++) if ($i in z) col[i] = 1; print; next }
    { keep = 1; for (i in col) if (substr($1, i, 1) != "0") keep = 0; if (keep) print }' "$1"
}
zeroFixed boolnet/fixed10.every > "$WORK/fixed10.every"
[ "$(wc -l < "$WORK/fixed10.every")" -eq 513 ] || { echo "fixed10: expected 512 states"; exit 1; }
for ext in txt sbml; do
  zeroFixed "ours/fixed10-sbml.$ext.table" | cmp "$WORK/fixed10.every" - ||
    { echo "BoolNet reads our $ext of fixed10.sbml as another network"; exit 1; }
done

# 2. What we must refuse: the probabilistic and the temporal network.
refused=0
for file in boolnet/refuse-*.txt; do
  "$TOOL" refuse "$file" boolnet
  refused=$((refused + 1))
done
[ $refused -ge 2 ] || { echo "export.R wrote too few networks to refuse"; exit 1; }

# 3. We write, BoolNet reads back.
sources=()
for name in "${networks[@]}"; do
  sources+=("boolnet/$name.txt:boolnet:$name")
done
sources+=("$SRC/examples/yeast.bnet:bnet:yeast" "$SRC/examples/tlgl.sbml:sbml:tlgl")
written=()
for source in "${sources[@]}"; do
  IFS=: read -r file format name <<< "$source"
  "$TOOL" convert "$file" "$format" "ours/$name.sbml" sbml
  "$TOOL" convert "$file" "$format" "ours/$name.txt" boolnet
  written+=("ours/$name.sbml" "ours/$name.txt")
done
Rscript "$HERE/import.R" "${written[@]}" 2> "$WORK/import.log" || { cat "$WORK/import.log"; exit 1; }
for source in "${sources[@]}"; do
  IFS=: read -r file format name <<< "$source"
  for ext in sbml txt; do
    "$TOOL" table "$file" "$format" "ours/$name.$ext.table" some
  done
done

# 4. The async scheme on the cell cycle's complex attractor.
"$TOOL" async boolnet/cellcycle.txt boolnet boolnet/cellcycle.async
echo "BoolNet agrees"
