#!/bin/bash
# The attractor searches decide the scheme with switches over engine::Scheme
# without a default, so that a scheme added to the enum fails the build
# (-Werror=switch) instead of running as another one. This compiles each
# search against a copy of Network.h with one more scheme and expects the
# compiler to name the new value in every one of them.
# Usage: scheme_switches.sh CXX SOURCE_DIR
set -u
cxx=$1 src=$2
command -v "$cxx" > /dev/null || { echo "no compiler $cxx"; exit 77; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
sed 's/enum class Scheme : std::uint8_t { Sync, Async, Single };/enum class Scheme : std::uint8_t { Sync, Async, Single, Extra };/' \
  "$src/src/engine/Network.h" > "$tmp/Network.h"
grep -q 'Single, Extra }' "$tmp/Network.h" || { echo "FAIL: Scheme's declaration not found"; exit 1; }
status=0
for f in SymbolicAttractors SampledAttractors TerminalSccs; do
  "$cxx" -fsyntax-only -std=c++17 -Wall -Werror=switch -I"$tmp" -I"$src/src/engine/analysis" \
    -I"$src/src/engine" "$src/src/engine/analysis/$f.cpp" > "$tmp/$f.txt" 2>&1
  if ! grep -q "enumeration value .Extra. not handled in switch" "$tmp/$f.txt"; then
    echo "FAIL: $f.cpp compiles with a scheme it does not handle"
    status=1
  fi
done
exit $status
