#!/usr/bin/env bash
# Builds RF Control and starts it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"

source "$top/scripts/deps.sh"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target rf-control
[ -f "$build/bin/config.txt" ] || printf 'fullscreen_enabled = 0\n' > "$build/bin/config.txt"
exec "$build/bin/rf-control"
