#!/bin/bash
# Whole-program benchmarks: bench_program's figures, then CPU instructions per readings tick under
# callgrind beside the same requests through a bare QSerialPort. Usage: bench/run_program_bench.sh [build dir]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
BIN=$BUILD/bin
BENCH=$BUILD/bench/bin/bench_program/bench_program
export RFC_BIN_DIR=$BIN

[ -n "${RFC_BENCH_CALLGRIND_ONLY:-}" ] || "$BENCH" all 2>/dev/null

W=$(mktemp -d)
cleanup() { kill "${VG:-}" "${SIM:-}" 2>/dev/null || true; rm -rf "$W"; }
trap cleanup EXIT
cp "$BIN/rf-control" "$W/"
cp "$BIN/theme.css" "$BIN/logo.png" "$W/" 2>/dev/null || true
"$BIN/sgsim" --link "$W/sg" --log "$W/sim.log" >/dev/null 2>&1 &
SIM=$!
for _ in $(seq 50); do [ -e "$W/sg" ] && break; sleep 0.1; done
printf 'HALQ_port_1 = %s\nfullscreen_enabled = 0\npolling_rate_data = 200\nread_power = 1\nread_temperature = 1\n' \
    "$W/sg" >"$W/config.txt"
(cd "$W" && exec env QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no \
    --callgrind-out-file="$W/tick.out" ./rf-control >"$W/console.txt" 2>&1) &
VG=$!
for _ in $(seq 1800); do grep -q "GUI Initialization complete." "$W/console.txt" && break; sleep 0.1; done
sleep 2
ticks() { grep -c $'\tREQ\t$ST,' "$W/sim.log"; }
callgrind_control -i on "$VG" >/dev/null
before=$(ticks)
sleep 20
callgrind_control -d "$VG" >/dev/null
after=$(ticks)
kill "$VG"; wait "$VG" 2>/dev/null || true; VG=
# Total instructions of one callgrind dump.
ir() { grep -m1 '^totals:' "$1" 2>/dev/null | awk '{print $2}' || true; }
tick_ir=$(ir "$W/tick.out.1")
rounds=1000
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$W/floor.out" \
    "$BENCH" floor "$W/sg" "$rounds" '$ST,1' '$PPDG,1' >/dev/null 2>&1 || true
floor_ir=$(ir "$W/floor.out.1")
awk -v t="$tick_ir" -v n="$((after - before))" -v f="$floor_ir" -v r="$rounds" 'BEGIN {
    a = t / n; b = f / r
    printf "%-44s %12.0f %-6s | %-40s %12.0f | ratio %10.4f\n", "instructions per readings tick (200 ms)", a, "Ir",
        "same requests, bare QSerialPort", b, a / b }'
