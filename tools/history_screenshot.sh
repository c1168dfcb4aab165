#!/usr/bin/env bash
# Starts the tester against the programmer simulator with the History window open,
# filled with ten minutes of made-up readings (bench_history_tester), on a private X
# server, and saves a picture of the History window.
# Usage: tools/history_screenshot.sh [output.png] [span-ms]
#   ZORVA_BUILD_DIR names the build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVA_BUILD_DIR:-$root/build}
out=${1:-$root/docs/history.png}
span=${2:-120000}

# shellcheck source=tools/private_display.sh
source "$root/tools/private_display.sh"
start_private_work
start_private_display "$work"

QT_QPA_PLATFORM=xcb LD_LIBRARY_PATH="$build/sim" "$build/bench/bench_history_tester" --history "$span" &
private_pids+=($!)
window=
for _ in $(seq 100); do
    window=$(xdotool search --name "^ZORVA tester — History$" 2>/dev/null | head -n1 || true)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { echo "the History window did not appear" >&2; exit 1; }
sleep 1.5 # a few polls fed on top of the ten minutes
xdotool windowraise "$window" # over the main window, where the two overlap
sleep 0.3
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "$out"
