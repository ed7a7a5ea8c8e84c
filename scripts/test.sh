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
# Serial lock files ("LCK..") in the folders where QSerialPort may put them (src/link/lock_directories.def,
# which the port code includes too); a folder that does not exist holds none.
mapfile -t lock_folders < <(grep -o '^"[^"]*"' "$top/src/link/lock_directories.def" | tr -d '"')
serial_locks() {
    local folder
    for folder in "${lock_folders[@]}"; do
        [ -d "$folder" ] && find "$(readlink -f "$folder")" -maxdepth 1 -name 'LCK..*' 2>/dev/null
    done | sort -u || true
}
locks_before="$(serial_locks)"
# Serial timing tests share the machine; a few at a time keeps their bounded waits honest.
ctest --test-dir "$build" --output-on-failure -j4
# The fuzz targets, briefly (a separate clang build with the sanitizers; CONTRIBUTING.md has a longer run).
"$top/tests/fuzz/run.sh" "${RFC_FUZZ_SECONDS:-5}" "$build-fuzz"
# Every port a test, a fuzz target or a program they ran opened is closed again, killed programs included.
new_locks="$(comm -13 <(printf '%s\n' "$locks_before") <(serial_locks) | sed '/^$/d')"
if [ -n "$new_locks" ]; then
    echo "The test run left serial lock files behind:" >&2
    sed 's/^/  /' <<<"$new_locks" >&2
    exit 1
fi
