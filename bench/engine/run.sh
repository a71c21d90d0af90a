#!/usr/bin/env bash
# Engine benchmark: builds bench.cpp with the engine's sources (-O2, as the
# default preset's RelWithDebInfo build) and prints the tables of
# bench/engine/README.md.
#   bench/engine/run.sh [SAMPLES [ROUNDS]]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${BUILD_DIR:-$repo/build-bench}/engine
mkdir -p "$out"
/usr/bin/python3 "$here/gen_random.py" "$out"
checker=$(ls "$repo"/src/checker/*.cpp | grep -v '/main\.cpp$')
# shellcheck disable=SC2086
"${CXX:-g++}" -std=c++17 -O2 -DNDEBUG -Wall -Wextra -I "$repo/src/engine" -I "$repo/src/checker" \
  -I "$repo/src/study" -I "$repo/src/common" -I "$out" \
  "$here/bench.cpp" "$repo"/src/engine/*.cpp $checker "$repo/src/common/ReadFile.cpp" "$repo/src/common/Cpus.cpp" \
  -o "$out/bench" -pthread
"$out/bench" "${1:-200000}" "${2:-5}" "$out"
