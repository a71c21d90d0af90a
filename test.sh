#!/usr/bin/env bash
# Builds everything and runs the whole test suite (unit and end-to-end),
# as many tests at a time as this process may use CPUs (its affinity mask,
# as taskset or a batch system sets it), then says which skipped tests
# need which missing package.
set -eu
cd "$(dirname "$0")"
tools/deps.sh build
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
status=0
cmake --workflow --preset default || status=$?
tools/deps.sh skips
exit $status
