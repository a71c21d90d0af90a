#!/usr/bin/env bash
# Builds the libFuzzer targets (the trace checker's property parser, trace
# reader and monitor, the driver's test-file front end, the model readers,
# SBML-qual included)
# with clang in a build
# folder of their own and runs each one briefly on the seed corpus kept in
# the tree. Any crash, sanitizer report, failed check or hang fails the script.
#
#   testsuite/fuzz/run.sh [BUILD_DIR [SECONDS]]
#
# BUILD_DIR defaults to build-fuzz in the source tree, SECONDS (per target)
# to 30. New inputs found go to BUILD_DIR/corpus, crash files to
# BUILD_DIR/artifacts; the seed corpus in the tree is only read.
set -euo pipefail

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$SRC/build-fuzz}
SECONDS_PER_TARGET=${2:-30}
FUZZ=$SRC/testsuite/fuzz

mkdir -p "$BUILD"
cmake -S "$SRC" -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMC_FUZZ=ON > "$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log"; exit 1; }
targets=(parser trace monitor frontend model bnet boolnet sbml)
cmake --build "$BUILD" --target "${targets[@]/#/fuzz_}" -j8

mkdir -p "$BUILD/artifacts"
for name in "${targets[@]}"; do
  mkdir -p "$BUILD/corpus/$name"
  echo "fuzz_$name: $SECONDS_PER_TARGET s"
  # The checker's targets take its tokens from a dictionary, the .bn reader
  # the words of the rules and settings; the front end finds the six
  # keywords in its seeds, the other model readers their operators; the SBML
  # reader takes its element and attribute names from a dictionary.
  dict=()
  case $name in
    parser|trace) dict=(-dict="$FUZZ/bltl.dict") ;;
    model) dict=(-dict="$FUZZ/bn.dict") ;;
    sbml) dict=(-dict="$FUZZ/sbml.dict") ;;
  esac
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$BUILD/testsuite/fuzz/fuzz_$name" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 "${dict[@]}" -artifact_prefix="$BUILD/artifacts/$name-" \
    -print_final_stats=1 "$BUILD/corpus/$name" "$FUZZ/corpus/$name" 2>&1 | tail -n 12
  # With pipefail the status is the fuzzer's.
done
echo "fuzzing clean"
