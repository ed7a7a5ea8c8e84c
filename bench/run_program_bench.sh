#!/bin/bash
# Whole-program benchmarks: bench_program's figures, then CPU instructions per readings tick under
# callgrind beside the same requests through a bare QSerialPort, in alternating blocks: first with the
# board's readings as they come (a reading changes on nearly every tick), then with sgsim holding every
# reading ("steady"), so that no label changes and the tick is the program's own work.
# Usage: flock /tmp/rfc-tcp9001.lock bench/run_program_bench.sh [build dir]
# (the remote figures listen on TCP port 9001, which other test runs use too).
# RFC_BENCH_CALLGRIND_ONLY=1 runs only the callgrind figures; RFC_BENCH_KEEP=<dir> keeps the last
# block's callgrind output of each that adds up (tick-1.out, tick-2.out) for callgrind_annotate.
set -euo pipefail
BUILD=$(realpath "${1:-build}")
BIN=$BUILD/bin
BENCH=$BUILD/bench/bin/bench_program/bench_program
export RFC_BIN_DIR=$BIN

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'); load $(uptime | sed 's/.*load average: //')"
[ -n "${RFC_BENCH_CALLGRIND_ONLY:-}" ] || "$BENCH" all 2>/dev/null

BLOCKS=5          # alternating blocks: the program's readings, then the bare port's rounds
BLOCK_SECONDS=10  # about 50 ticks at 200 ms, so a tick more or less at the edges is 2 %
ROUNDS=50         # bare-port rounds per block
GOAL=3            # instructions per tick at most this many times the bare port's

# One callgrind figure: WHAT names it in the output lines, SIM_ARGS go to the readings' sgsim.
tick_figure() {
    W=$(mktemp -d)
    cp "$BIN/rf-control" "$W/"
    cp "$BIN/theme.css" "$BIN/logo.png" "$W/" 2>/dev/null || true
    "$BIN/sgsim" --link "$W/sg" --log "$W/sim.log" "${SIM_ARGS[@]}" >/dev/null 2>&1 &
    SIM=$!
    "$BIN/sgsim" --link "$W/floor-sg" >/dev/null 2>&1 &
    FLOORSIM=$!
    for _ in $(seq 50); do [ -e "$W/sg" ] && [ -e "$W/floor-sg" ] && break; sleep 0.1; done
    # As an operator runs it: RF switched on at start-up, power and temperature read every 200 ms (the
    # temperature only for a PA type other than 0 and 1).
    printf 'HALQ_port_1 = %s\nfullscreen_enabled = 0\npolling_rate_data = 200\nread_power = 1\nread_temperature = 1\ntarget_PA_type = 2\ntarget_RF_enable = 1\n' \
        "$W/sg" >"$W/config.txt"
    (cd "$W" && exec env QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no \
        --callgrind-out-file="$W/tick.out" ./rf-control >"$W/console.txt" 2>&1) &
    VG=$!
    for _ in $(seq 1800); do grep -q "GUI Initialization complete." "$W/console.txt" && break; sleep 0.1; done
    sleep 3
    ticks() { grep -c $'\tREQ\t$ST,' "$W/sim.log"; }
    # The request lines of one tick: from the third-last status query up to the second-last.
    mapfile -t TICK < <(awk -F'\t' '$2 == "REQ" { sub(/\\n$/, "", $3); r[n++] = $3 }
        END { for (i = 0; i < n; i++) if (r[i] ~ /^\$ST,/) s[m++] = i
              for (i = s[m - 3]; i < s[m - 2]; i++) print r[i] }' "$W/sim.log")
    echo "readings tick under callgrind (RF on, power and temperature, 200 ms$WHAT): ${TICK[*]}"
    # Total instructions of one callgrind dump.
    ir() { grep -m1 '^totals:' "$1" 2>/dev/null | awk '{print $2}' || true; }

    results=()
    last_ticks=
    for b in $(seq "$BLOCKS"); do
        rm -f "$W"/tick.out.*
        callgrind_control -i on "$VG" >/dev/null 2>&1
        before=$(ticks)
        sleep "$BLOCK_SECONDS"
        callgrind_control -d "$VG" >/dev/null 2>&1
        after=$(ticks)
        callgrind_control -i off "$VG" >/dev/null 2>&1
        tick_ir=$(ir "$(ls "$W"/tick.out.* | tail -1)")
        rm -f "$W"/floor.out*
        QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$W/floor.out" \
            "$BENCH" floor "$W/floor-sg" "$ROUNDS" "${TICK[@]}" >/dev/null 2>&1 || true
        floor_ir=$(ir "$W/floor.out.1")
        results+=("$tick_ir $((after - before)) $floor_ir")
        # The breakdown comes from the last block whose dump adds up: a dump taken while the program
        # waits in poll() can carry a wrapped-around summary, and its inclusive costs are then useless
        # (then, or when the inclusive costs wrap all the same, the breakdown says n/a).
        dump=$(ls "$W"/tick.out.* | tail -1)
        if grep -m1 '^summary:' "$dump" | awk '{ exit !($2 < 1e15) }'; then
            cp "$dump" "$W/annotate.out"
            last_ticks=$((after - before))
        fi
    done
    # Where that block's instructions went, per tick (inclusive): the readings timer's slots (the
    # exchanges, parsing and label texts), of them the exchanges, then the layout runs and the repaint.
    last_ticks=${last_ticks:-1}
    touch "$W/annotate.out"
    callgrind_annotate --inclusive=yes "$W/annotate.out" >"$W/annotated.txt" 2>&1 || true
    FIGURE=$((${FIGURE:-0} + 1))
    [ -z "${RFC_BENCH_KEEP:-}" ] || cp "$W/annotate.out" "$RFC_BENCH_KEEP/tick-$FIGURE.out"
    share() {
        grep -F -m1 "$1" "$W/annotated.txt" | awk -v t="$last_ticks" '{ gsub(",", "", $1); v = $1 } END { if (v / t < 1e12) printf "%.0f", v / t; else printf "n/a" }'
    }
    breakdown=$(printf 'timer slots %s Ir (exchanges %s) | layout %s Ir | repaint %s Ir' \
        "$(share ':QTimer::timeout(QTimer::QPrivateSignal)')" "$(share ':serialWriteRead(QSerialPort&, QString, bool)')" \
        "$(share ':QLayout::activate() [')" "$(share ':QWidgetPrivate::syncBackingStore() [')")
    kill "$VG"; wait "$VG" 2>/dev/null || true; VG=
    kill "$SIM" "$FLOORSIM" 2>/dev/null || true; wait "$SIM" "$FLOORSIM" 2>/dev/null || true; SIM= FLOORSIM=

    printf '%s\n' "${results[@]}" | awk -v r="$ROUNDS" -v goal="$GOAL" -v what="$WHAT" '
        function median(a, n,   i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
        { n++; p[n] = $1 / $2; f[n] = $3 / r; q[n] = p[n] / f[n] }
        END {
            for (i = 1; i <= n; i++) s[i] = q[i]
            pm = median(p, n); fm = median(f, n); qm = median(s, n)   # median() sorts its argument
            printf "instructions per readings tick at 200 ms, RF on%s (callgrind)\n", what
            printf "    program %.0f Ir | bare QSerialPort %.0f Ir | ratio min %.3f median %.3f max %.3f | goal <= %g %s\n",
                pm, fm, s[1], qm, s[n], goal, qm <= goal ? "MET" : "NOT MET" }'
    echo "    last block that adds up, per tick: $breakdown"
    rm -rf "$W"; W=
}

W=
cleanup() { kill "${VG:-}" "${SIM:-}" "${FLOORSIM:-}" 2>/dev/null || true; [ -z "$W" ] || rm -rf "$W"; }
trap cleanup EXIT
WHAT= SIM_ARGS=()
tick_figure
# No reading changes: sgsim answers every power and temperature query the same from its start
# ("steady": no noise, the PA temperature held at its starting value), so no label text changes.
WHAT=", no reading changes" SIM_ARGS=(--do steady)
tick_figure
