#!/usr/bin/env bash
# Builds RF Control and its board simulator, starts the simulator as the board on a pseudo-terminal,
# writes a config.txt beside the executable that names it (windowed, not full screen) and runs
# rf-control against it. Closing the window (or Ctrl+C) ends the program and the simulator, and the
# executable's folder is left as the demo found it (an operator's config.txt is put back).
#
# Uses the X display in DISPLAY; without one it starts a virtual X server (Xvfb, 800 x 480) and says how
# to look at it. The simulator and the virtual X server run in sessions of their own, so Ctrl+C reaches
# only rf-control, whose teardown (RF off, ports closed) then still has its board and its display.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"

source "$top/scripts/deps.sh"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target rf-control sgsim

bin="$build/bin"
# Roboto stands in for the target's fonts unless the machine has its own font set-up for them.
export FONTCONFIG_FILE="${FONTCONFIG_FILE:-$top/resources/rf-control-fonts.conf}"
run_dir="$(mktemp -d /tmp/rfc-demo.XXXXXX)"
board="$run_dir/sg"

marker="# Written by scripts/demo.sh"
restore_original=0
sim_pid=""
xvfb_pid=""
cleanup() {
    local pid
    for pid in $sim_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$run_dir"
    if [ -f "$bin/config.txt" ] && grep -qxF "$marker" "$bin/config.txt"; then
        rm -f "$bin/config.txt"
    fi
    if [ "$restore_original" = 1 ] && [ ! -e "$bin/config.txt" ]; then
        mv "$bin/config.txt.orig" "$bin/config.txt"
        echo "Put the original $bin/config.txt back."
    fi
}
trap cleanup EXIT
# Ctrl+C goes to rf-control, which switches RF off and closes its port; the script then exits through
# cleanup.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The folder as found: an operator's config.txt is kept as config.txt.orig while the demo runs and put
# back at the end; a config.txt the demo wrote on an earlier, interrupted run is removed (and an operator's
# config.txt.orig from that run is put back).
if [ -f "$bin/config.txt" ] && ! grep -qxF "$marker" "$bin/config.txt"; then
    if [ -e "$bin/config.txt.orig" ]; then
        echo "Both $bin/config.txt and config.txt.orig exist; move one of them away first." >&2
        exit 1
    fi
    mv "$bin/config.txt" "$bin/config.txt.orig"
    restore_original=1
    echo "Keeping the existing $bin/config.txt as config.txt.orig while the demo runs."
elif [ -f "$bin/config.txt.orig" ]; then
    restore_original=1
fi

if [ -z "${DISPLAY:-}" ]; then
    display_number=99
    while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
        display_number=$((display_number + 1))
    done
    setsid Xvfb ":$display_number" -nolisten tcp -screen 0 800x480x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$display_number"
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$display_number" ] && break
        sleep 0.1
    done
    if [ ! -e "/tmp/.X11-unix/X$display_number" ]; then
        echo "The virtual X server did not start on $DISPLAY" >&2
        exit 1
    fi
    echo "No display: the window is drawn on the virtual display $DISPLAY, which no screen shows. To look"
    echo "at it, from another terminal: apt-get install x11vnc; x11vnc -display $DISPLAY -localhost, then"
    echo "connect a VNC viewer to localhost:5900 (ssh -L 5900:localhost:5900 from another machine)."
    echo "Or run the demo where there is a display: on the desktop, or through ssh -X."
fi

setsid "$bin/sgsim" --link "$board" &
sim_pid=$!

for _ in $(seq 100); do
    [ -e "$board" ] && break
    sleep 0.1
done
if [ ! -e "$board" ]; then
    echo "The board simulator did not create $board" >&2
    exit 1
fi

cat > "$bin/config.txt" <<EOF
$marker
HALQ_port_1 = $board
fullscreen_enabled = 0
EOF

echo "Stop the demo with Ctrl+C here (or close the window)."
echo "Board simulator on $board; starting rf-control."
"$bin/rf-control"
