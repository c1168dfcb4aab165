#!/usr/bin/env bash
# Exports ten minutes of made-up readings from the History (bench_history_export) as a
# sigrok session file, opens it in Debian's PulseView on a private X server, and saves a
# picture of its window.
# Usage: tools/recording_screenshot.sh [output.png]
#   ZORVA_BUILD_DIR names the build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVA_BUILD_DIR:-$root/build}
out=${1:-$root/docs/pulseview-export.png}

# shellcheck source=tools/private_display.sh
source "$root/tools/private_display.sh"
start_private_work

"$build/bench/bench_history_export" "$work/ten-minutes.sr"

start_private_display "$work"
openbox >/dev/null 2>&1 &
sleep 0.5 # the window manager up before the window, so that it can be sized
HOME=$work QT_QPA_PLATFORM=xcb pulseview "$work/ten-minutes.sr" >"$work/pulseview.log" 2>&1 &
private_pids+=($!)
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name "PulseView" 2>/dev/null | head -n1 || true)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { echo "PulseView did not appear" >&2; cat "$work/pulseview.log" >&2; exit 1; }
sleep 1
xdotool windowsize "$window" 1270 1000
xdotool windowmove "$window" 0 0
sleep 4 # the file loaded and drawn
mkdir -p "$(dirname "$out")"
import -window root "$out"
echo "$out"
