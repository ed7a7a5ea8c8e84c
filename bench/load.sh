#!/bin/bash
# Full-size load runs (ctest runs the same tests at quick sizes): 10 MB each way through TCP and USB remote
# mode, 1000 TCP client cycles, 50000 readings ticks at a 1 ms polling interval. Usage: bench/load.sh [build dir]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
export QT_QPA_PLATFORM=offscreen RFC_BIN_DIR=$BUILD/bin RFC_SOURCE_DIR=$(realpath "$(dirname "$0")/..")
export RFC_LOAD_MB=${RFC_LOAD_MB:-10} RFC_LOAD_CYCLES=${RFC_LOAD_CYCLES:-1000} RFC_LOAD_TICKS=${RFC_LOAD_TICKS:-50000}
for t in tst_load_remote tst_load_readings; do
    (cd "$BUILD/tests/bin/$t" && "./$t")
done
