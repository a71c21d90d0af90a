#!/usr/bin/env bash
# Builds everything and runs the whole test suite (unit and end-to-end).
set -eu
cd "$(dirname "$0")"
tools/deps.sh build
cmake --workflow --preset default
