#!/usr/bin/env bash
# Records what rf-control sends, shows on its console and what the board receives in four operator
# sessions against sgsim, and compares two builds of it: a change meant to keep behaviour (a speed-up,
# a refactoring) must leave every difference explained.
#
#   scripts/compare-sessions.sh record BUILD OUT     # BUILD holds bin/rf-control and bin/sgsim
#   scripts/compare-sessions.sh compare BUILD_A BUILD_B [OUT]
#
# Sessions: start-up (then SIGTERM), a board reset while running, a packet loss with resend (one
# request unanswered, the box acknowledged) and TCP remote mode with one client. For each, OUT/<session>/
# holds console.txt (standard error) and requests.txt (the board's request log without time stamps),
# both normalised: pseudo-terminal numbers and temporary paths are replaced, and every run of periodic
# readings requests (whose count depends on timing) becomes one "<readings>" line; raw-console.txt and
# raw-requests.log beside them are the same, as recorded (with the board's time stamps).
#
# RFC_SESSIONS="tcp reset" records only those sessions; RFC_SESSION_CONFIG='DLL_enabled = 1\nchain_mode = 1'
# adds configuration lines to every session's config.txt (backslash escapes as printf %b reads them).
# Needs Xvfb and xdotool (the packet-loss box is acknowledged from outside). Listens on TCP port 9001: run it while no test suite or other
# rf-control uses that port.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The readings timer's requests (status, powers, temperature); their number in a session depends on
# timing, so a run of two or more of them is compared as one line (a single one, such as the status
# read of the start-up, stays as it is).
readonly PERIODIC='[$](ST|PPDG|PTG),'
readonly SESSIONS=(${RFC_SESSIONS:-startup reset packetloss tcp})

die() {
    echo "compare-sessions: $*" >&2
    exit 1
}

# What the session being recorded started; ended on every way out (a failed step under set -e, Ctrl+C,
# a signal), so nothing is left running or behind in /tmp.
started_pids=()
run_dir=""
end_session_processes() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${started_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    started_pids=()
    exec 7>&- 8>&-
    if [ -n "$run_dir" ]; then
        rm -rf "$run_dir"
        run_dir=""
    fi
}
trap end_session_processes EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

wait_for_line() { # file, fixed text, seconds
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

normalise_requests() { # sgsim log -> request lines, periodic runs folded
    awk -F'\t' '$2 == "REQ" || $2 == "EVT" { print $2 "\t" $3 }' "$1" | fold_readings "^REQ\t$PERIODIC"
}

fold_readings() { # pattern of a periodic line: runs of two or more become "<readings>"
    awk -v periodic="$1" '
        function flush() {
            if (n == 1) print held
            else if (n > 1) print "<readings>"
            n = 0
        }
        $0 ~ periodic { if (n == 0) held = $0; n++; next }
        { flush(); print }
        END { flush() }'
}

normalise_console() { # console -> console with run-dependent names replaced
    sed -E -e 's#/dev/pts/[0-9]+#/dev/pts/N#g' -e "s#$2#RUN#g" \
        -e 's#(127\.0\.0\.1|::ffff:127\.0\.0\.1):[0-9]+#\1:PORT#g' "$1" | grep -v '^$' |
        fold_readings "^(TX|RX):\t$PERIODIC"
}

record_session() { # build, session, out
    local build="$1" session="$2" out="$3/$2"
    local run
    run="$(mktemp -d /tmp/rfc-session.XXXXXX)"
    run_dir="$run"
    mkdir -p "$out"
    cp "$build/bin/rf-control" "$run/"
    # Xvfb takes a free display number itself and writes it once it accepts clients.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 800x480x24 3>"$run/display" >/dev/null 2>&1 &
    started_pids+=($!)
    wait_for_line "$run/display" "" 10 || die "$session: Xvfb reported no display"
    local display_number
    display_number="$(tr -dc 0-9 <"$run/display")"
    mkfifo "$run/control"
    "$build/bin/sgsim" --link "$run/sg" --log "$run/sim.log" --control "$run/control" &
    started_pids+=($!)
    # Held open so the simulator never sees the end of its control input between commands.
    exec 7<>"$run/control"
    wait_for_line "$run/sim.log" "" 5 || true
    for _ in $(seq 50); do [ -e "$run/sg" ] && [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.1; done
    {
        echo "HALQ_port_1 = $run/sg"
        echo "fullscreen_enabled = 0"
        [ "$session" = tcp ] && echo "remote_command_mode = 2"
        [ -n "${RFC_SESSION_CONFIG:-}" ] && printf '%b\n' "$RFC_SESSION_CONFIG"
        true
    } >"$run/config.txt"
    DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb FONTCONFIG_FILE="$top/resources/rf-control-fonts.conf" \
        "$run/rf-control" 2>"$run/console.txt" >/dev/null &
    local program=$!
    started_pids+=("$program")
    wait_for_line "$run/console.txt" "GUI Initialization complete." 30 || echo "  $session: no start-up line" >&2
    sleep 1
    case "$session" in
    startup) ;;
    reset)
        echo reset >&7
        wait_for_line "$run/console.txt" "Serial buffer cleared after reset" 15 || echo "  $session: no reset" >&2
        sleep 3
        ;;
    packetloss)
        echo "silent 1" >&7
        local id="" i
        for ((i = 0; i < 100; i++)); do
            id="$(DISPLAY=":$display_number" xdotool search --onlyvisible --name '^Packet Loss Detected!$' 2>/dev/null | tail -n1 || true)"
            [ -n "$id" ] && break
            sleep 0.1
        done
        if [ -n "$id" ]; then
            sleep 0.3
            DISPLAY=":$display_number" xdotool windowfocus --sync "$id" key Return
        else
            echo "  $session: no packet-loss box" >&2
        fi
        wait_for_line "$run/console.txt" "resending the following command" 15 || echo "  $session: no resend" >&2
        sleep 2
        ;;
    tcp)
        exec 8<>/dev/tcp/127.0.0.1/9001
        sleep 0.3
        printf '$IDN,1\n$FCG,1\n$PWRDS,1,10\n' >&8
        timeout 1.5 cat <&8 >"$out/client.txt" || true
        exec 8>&-
        sleep 0.5
        ;;
    esac
    kill -TERM "$program" 2>/dev/null || true
    local status=0
    wait "$program" || status=$?
    echo "exit status $status" >>"$run/console.txt"
    exec 7>&-
    cp "$run/console.txt" "$out/raw-console.txt"
    cp "$run/sim.log" "$out/raw-requests.log"
    normalise_console "$run/console.txt" "$run" >"$out/console.txt"
    normalise_requests "$run/sim.log" >"$out/requests.txt"
    end_session_processes
}

record() { # build, out
    [ -x "$1/bin/rf-control" ] && [ -x "$1/bin/sgsim" ] || die "no bin/rf-control and bin/sgsim in $1"
    mkdir -p "$2"
    local session
    for session in "${SESSIONS[@]}"; do
        if [ "$session" = tcp ] && (exec 9<>/dev/tcp/127.0.0.1/9001) 2>/dev/null; then
            die "TCP port 9001 is taken (something listens on it): the tcp session needs it free"
        fi
        echo "recording $session with $1"
        record_session "$1" "$session" "$2"
    done
}

case "${1:-}" in
record)
    [ $# -eq 3 ] || die "usage: $0 record BUILD OUT"
    record "$2" "$3"
    ;;
compare)
    [ $# -ge 3 ] || die "usage: $0 compare BUILD_A BUILD_B [OUT]"
    out="${4:-$(mktemp -d /tmp/rfc-compare.XXXXXX)}"
    record "$2" "$out/a"
    record "$3" "$out/b"
    echo "differences (a: $2, b: $3), recordings in $out:"
    diff -ru -x "raw-*" "$out/a" "$out/b" && echo "none"
    ;;
*)
    die "usage: $0 record BUILD OUT | compare BUILD_A BUILD_B [OUT]"
    ;;
esac
