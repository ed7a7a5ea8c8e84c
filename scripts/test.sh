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
# which the port code includes too); a folder that does not exist holds none. Each is listed with its
# holder: the process id on its first line, as QLockFile writes it.
mapfile -t lock_folders < <(grep -o '^"[^"]*"' "$top/src/link/lock_directories.def" | tr -d '"')
lock_holder() {
    head -n 1 "$1" 2>/dev/null | tr -d '[:space:]' || true
}
serial_locks() {
    local folder file
    for folder in "${lock_folders[@]}"; do
        [ -d "$folder" ] && find "$(readlink -f "$folder")" -maxdepth 1 -name 'LCK..*' 2>/dev/null
    done | sort -u | while IFS= read -r file; do
        printf '%s\t%s\n' "$file" "$(lock_holder "$file")"
    done | LC_ALL=C sort || true
}
# Every process the run starts (ctest, the tests, the programs they run, the fuzz targets) inherits this
# token, which tells the run's own processes from programs elsewhere on the machine.
export RFC_TEST_RUN="$$.$(date +%s%N)"
# Why a lock file is the run's litter, or nothing when it is not: its holder is gone (or it names
# none), or it is held by a process of this run, which should have ended with the run. A lock held by
# a program elsewhere (the demo, an operator's rf-control) is no litter. A process of another user,
# whose environment is unreadable here, is not the run's.
litter_reason() {
    local file="$1" pid
    pid="$(lock_holder "$file")"
    if [ -z "$pid" ]; then
        sleep 0.5 # a lock file that a program elsewhere is writing or removing right now
        pid="$(lock_holder "$file")"
    fi
    if ! [ -e "$file" ]; then
        return 0
    elif ! [[ "$pid" =~ ^[0-9]+$ ]]; then
        echo "no process id readable in it"
    elif ! [ -d "/proc/$pid" ] || [ "$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)" = Z ]; then
        echo "process $pid is gone"
    elif tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -xF "RFC_TEST_RUN=$RFC_TEST_RUN" >/dev/null; then
        echo "process $pid of this run still runs"
    fi
}
locks_before="$(serial_locks)"
# Serial timing tests share the machine; a few at a time keeps their bounded waits honest.
ctest --test-dir "$build" --output-on-failure -j4
# The fuzz targets, briefly (a separate clang build with the sanitizers; CONTRIBUTING.md has a longer run).
"$top/tests/fuzz/run.sh" "${RFC_FUZZ_SECONDS:-5}" "$build-fuzz"
# Every port a test, a fuzz target or a program they ran opened is closed again, killed programs included:
# no lock file that is new (or names another holder than before) may be litter.
litter=()
while IFS=$'\t' read -r file _; do
    reason="$(litter_reason "$file")"
    if [ -n "$reason" ]; then
        litter+=("$file ($reason)")
    fi
done < <(LC_ALL=C comm -13 <(printf '%s\n' "$locks_before") <(serial_locks) | sed '/^$/d')
if [ ${#litter[@]} -ne 0 ]; then
    echo "The test run left serial lock files behind:" >&2
    printf '  %s\n' "${litter[@]}" >&2
    exit 1
fi
