#!/usr/bin/env bash
# Builds the benchmarks (the "bench" preset: Release, in build-bench/), runs them all
# on a private X server and prints the results table. Each row is a ratio of two
# figures measured in the same run. Exit status: 0 every goal met, 1 a goal missed,
# 2 a benchmark could not measure.
# Usage: tools/bench.sh [--no-build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
benches=(bench_bringup bench_usb_bringup_d2xx bench_usb_bringup_libftdi bench_waves_d2xx bench_waves_libftdi bench_idle_cpu
         bench_reconnect_wait
         bench_idle_cpu_history bench_startup bench_cli_shell bench_scpi_serve bench_selftest bench_history_memory
         bench_recording_export bench_long_recording bench_recording_open)

if [[ ${1:-} != --no-build ]]; then
    (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench -j "$(nproc)" >/dev/null)
fi

# shellcheck source=tools/private_display.sh
source "$root/tools/private_display.sh"
start_private_work
start_private_display "$work" || exit 2
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| benchmark | numerator | denominator | ratio | goal | |"
echo "|---|---|---|---|---|---|"
status=0
for bench in "${benches[@]}"; do
    rc=0
    "$build/bench/$bench" >"$work/$bench.out" 2>"$work/$bench.err" || rc=$?
    grep '^| ' "$work/$bench.out" || true
    if ((rc >= 2)); then
        echo "$bench could not measure:" >&2
        cat "$work/$bench.err" >&2
        status=2
    elif ((rc == 1 && status == 0)); then
        status=1
    fi
done
echo
for bench in "${benches[@]}"; do
    grep -v -e '^QStandardPaths' -e '^benchmark failed' "$work/$bench.err" | sed "s/^/$bench: /" || true
done
exit $status
