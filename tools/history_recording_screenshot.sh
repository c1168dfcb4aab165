#!/usr/bin/env bash
# Writes a 24-hour recording of made-up readings as a sigrok session file
# (bench_recording_open --write), opens it in the History window on a private X server
# (bench_history_recording_open) and saves the window showing the ten minutes up to its
# twelfth hour.
# Usage: tools/history_recording_screenshot.sh [output.png]
#   ZORVA_BUILD_DIR names the build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVA_BUILD_DIR:-$root/build}
out=${1:-$root/docs/history-recording.png}

# shellcheck source=tools/private_display.sh
source "$root/tools/private_display.sh"
start_private_work

"$build/bench/bench_recording_open" --write "$work/day.sr" 24

start_private_display "$work"
mkdir -p "$(dirname "$out")"
HOME=$work QT_QPA_PLATFORM=xcb "$build/bench/bench_history_recording_open" "$work/day.sr" "$out" 12 >/dev/null
echo "$out"
