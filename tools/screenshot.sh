#!/usr/bin/env bash
# Starts the tester against the programmer simulator on a private X server and saves a
# picture of its window.
# Usage: tools/screenshot.sh [output.png] [dpi]
#   dpi 96 (default) or 120; the X server's DPI alone does not reach Qt, so it is also
#   handed over as QT_FONT_DPI. ZORVA_BUILD_DIR names the build (default build/),
#   ZORVA_SCREENSHOT_DISPLAY the X display number (default 99).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVA_BUILD_DIR:-$root/build}
out=${1:-$root/docs/screenshot.png}
dpi=${2:-96}
display=:${ZORVA_SCREENSHOT_DISPLAY:-99}

Xvfb "$display" -screen 0 1280x1024x24 -dpi "$dpi" -nolisten tcp &
xvfb=$!
tester=
cleanup() {
    if [[ -n $tester ]]; then
        kill "$tester" 2>/dev/null || true
        wait "$tester" 2>/dev/null || true
    fi
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

export DISPLAY=$display
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

QT_FONT_DPI=$dpi LD_LIBRARY_PATH="$build/sim" "$build/ui/zorva-tester" &
tester=$!
window=
for _ in $(seq 100); do
    window=$(xdotool search --name "^ZORVA tester( .*)?$" 2>/dev/null | grep -v History | head -n1 || true)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { echo "the tester window did not appear" >&2; exit 1; }
sleep 1 # a few status polls, so the readings are filled in
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "$out"
