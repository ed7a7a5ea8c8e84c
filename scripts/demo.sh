#!/usr/bin/env bash
# Builds RF Control and its board simulator, starts the simulator as the board on a pseudo-terminal,
# writes a config.txt beside the executable that names it (windowed, not full screen) and runs
# rf-control against it. Closing the window (or Ctrl+C) ends the program and the simulator.
#
# Needs an X display. On a machine without one, run it under a virtual X server:
#     xvfb-run -a ./scripts/demo.sh
# (when DISPLAY is unset and xvfb-run is installed, the script does exactly that by itself).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"

source "$top/scripts/deps.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${RFC_DEMO_UNDER_XVFB:-}" ] && command -v xvfb-run >/dev/null; then
    echo "No display: running the demo under xvfb-run."
    RFC_DEMO_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 800x480x24" "$0" "$@"
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target rf-control sgsim

bin="$build/bin"
# Roboto stands in for the target's fonts unless the machine has its own font set-up for them.
export FONTCONFIG_FILE="${FONTCONFIG_FILE:-$top/resources/rf-control-fonts.conf}"
run_dir="$(mktemp -d /tmp/rfc-demo.XXXXXX)"
board="$run_dir/sg"

"$bin/sgsim" --link "$board" &
sim_pid=$!
cleanup() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -rf "$run_dir"
}
trap cleanup EXIT

for _ in $(seq 100); do
    [ -e "$board" ] && break
    sleep 0.1
done
if [ ! -e "$board" ]; then
    echo "The board simulator did not create $board" >&2
    exit 1
fi

# The demo's own configuration; an operator's config.txt found there is kept as config.txt.orig.
marker="# Written by scripts/demo.sh"
if [ -f "$bin/config.txt" ] && ! grep -qxF "$marker" "$bin/config.txt"; then
    mv "$bin/config.txt" "$bin/config.txt.orig"
    echo "Kept the existing $bin/config.txt as config.txt.orig"
fi
cat > "$bin/config.txt" <<EOF
$marker
HALQ_port_1 = $board
fullscreen_enabled = 0
EOF

echo "Board simulator on $board; starting rf-control."
"$bin/rf-control"
