#!/usr/bin/env bash
# Builds RF Control with its simulator and tests, then runs the whole test suite.
# Usage: scripts/test.sh [build directory, default: build]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"

source "$top/scripts/deps.sh"

# Formatting first: it takes seconds and says exactly which file to fix.
"$top/scripts/format-check.sh"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
# Serial timing tests share the machine; a few at a time keeps their bounded waits honest.
ctest --test-dir "$build" --output-on-failure -j4
# The fuzz targets, briefly (a separate clang build with the sanitizers; CONTRIBUTING.md has a longer run).
"$top/tests/fuzz/run.sh" "${RFC_FUZZ_SECONDS:-5}" "$build-fuzz"
