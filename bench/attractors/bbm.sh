#!/usr/bin/env bash
# The attractors of the Biodivine Boolean Models benchmark (../shared/networks/bbm, Pastva et
# al. 2023; each model's publication is in its .json file) as `smc attractors` finds them: every
# model of at most MAX_NODES nodes under SCHEME, one thread each, at most LIMIT seconds each
# (GNU timeout), JOBS models at a time pinned one per core from FIRST_CORE (default 2) up (0
# and 1 are kept for timing runs); MIN_NODES (default 0) leaves out the smaller models, so two
# builds can be run side by side on disjoint cores. Writes a Markdown table (model, nodes, method, attractors, seconds or
# "timeout"/"error") on standard output and a count of the models answered on standard error.
# Nothing here asserts on a time.
#
#   bbm.sh [BUILD_DIR] [SCHEME] [MAX_NODES] [LIMIT] [JOBS] [BBM_DIR] [FIRST_CORE] [MIN_NODES]
#   bbm.sh build single 100 60 12 > single.md
#   bbm.sh build async 60 60 12 > async.md
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
scheme=${2:-single}
max=${3:-100}
limit=${4:-60}
jobs=${5:-12}
# Default: ../shared/networks/bbm beside the checkout (or beside its worktree folder).
bbm=${6:-}
first=${7:-2}
min=${8:-0}
if [ -z "$bbm" ]; then
  for d in "$here/../../../shared/networks/bbm" "$here/../../../../shared/networks/bbm"; do
    [ -d "$d" ] && { bbm=$d; break; }
  done
fi
smc=$(cd "$build" && pwd)/src/smc/smc
[ -x "$smc" ] || { echo "bbm.sh: no smc in $build" >&2; exit 1; }
[ -n "$bbm" ] && [ -d "$bbm" ] || { echo "bbm.sh: no models in $bbm" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The nodes smc reads: the targets and the inputs, from the model's .json.
count() {
  /usr/bin/python3 -c 'import json, sys; d = json.load(open(sys.argv[1][:-5] + ".json")); print(d["variables"] + d["inputs"])' "$1"
}
export -f count

# One model: "name nodes method attractors seconds" into $work/NAME.row.
one() {
  local model=$1 core=$2 name nodes start end rc method count
  name=$(basename "$model" .bnet)
  nodes=$(count "$model")
  start=$(date +%s.%N)
  rc=0
  timeout "$limit" taskset -c "$core" "$smc" attractors "$model" --scheme "$scheme" --json \
    --threads 1 > "$work/$name.out" 2> "$work/$name.err" || rc=$?
  end=$(date +%s.%N)
  if [ "$rc" = 0 ]; then
    method=$(head -n 1 "$work/$name.out" | grep -o '"method":"[a-z]*"' | cut -d'"' -f4)
    count=$(($(wc -l < "$work/$name.out") - 1))
    echo "$name $nodes $method $count $(echo "$end - $start" | bc)" > "$work/$name.row"
  elif [ "$rc" = 124 ]; then
    echo "$name $nodes - - timeout" > "$work/$name.row"
  else
    echo "$name $nodes - - error" > "$work/$name.row"
  fi
}
export -f one
export smc scheme limit work

i=0
for model in "$bbm"/*.bnet; do
  nodes=$(count "$model")
  [ "$nodes" -le "$max" ] && [ "$nodes" -ge "$min" ] || continue
  echo "$model $((first + i % jobs))"
  i=$((i + 1))
done > "$work/list"
xargs -P "$jobs" -L 1 bash -c 'one "$0" "$1"' < "$work/list"
total=$(wc -l < "$work/list")

echo "| model | nodes | method | attractors | seconds |"
echo "|---|---|---|---|---|"
sort -k2,2n -k1,1 "$work"/*.row | awk '{
  t = $5; if (t != "timeout" && t != "error") t = sprintf("%.2f", t)
  printf "| %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, t }'
answered=$(cat "$work"/*.row | grep -vc 'timeout\|error')
echo "bbm.sh: $scheme: $answered of $total models of $min to $max nodes answered within $limit s" >&2
