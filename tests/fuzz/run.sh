#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) and
# runs each for the given number of seconds (default 10) on its seed corpus.
# Usage: tests/fuzz/run.sh [seconds] [build directory, default: build-fuzz]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-10}"
build="${2:-$top/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRFC_FUZZ=ON -DRFC_SANITIZE=ON >/dev/null
targets=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \(fuzz_[a-z_0-9]*\)$/\1/p' | grep -v '_autogen$')
cmake --build "$build" -j"$(nproc)" --target $targets

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$top/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in $targets; do
    corpus_name="${target#fuzz_}"
    seeds="$top/tests/fuzz/corpus/$corpus_name"
    work="$build/fuzz/corpus-$corpus_name"
    mkdir -p "$work"
    echo "== $target for ${seconds}s"
    # The fresh working corpus comes first so new finds land there, never in the repository.
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz/$target-" "$work" "$seeds" 2>"$build/fuzz/$target.log"; then
        echo "!! $target failed; see $build/fuzz/$target.log"
        tail -n 40 "$build/fuzz/$target.log"
        status=1
    else
        grep -E 'stat::number_of_executed_units|Done' "$build/fuzz/$target.log" | tail -n 2
    fi
done
exit $status
