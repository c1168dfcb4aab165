#!/usr/bin/env bash
# Pictures of the window after an unplug, against the programmer simulator on a private X
# server: the bar that says what it waits for, and the question it asks once the
# programmer is back. The simulator unplugs the programmer after some status polls and
# plugs it in again 4 s later.
# Usage: tools/reconnect_screenshots.sh [docs folder]
#   ZORVA_BUILD_DIR names the build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVA_BUILD_DIR:-$root/build}
out=${1:-$root/docs}

source "$root/tools/screenshot_display.sh"

trace=$home/sim.trace
mkdir -p "$home/config" "$home/state"
XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state QT_FONT_DPI=96 \
    ZORVA_SIM_TRACE=$trace ZORVA_SIM_UNPLUG_AFTER=60 ZORVA_SIM_REPLUG_AFTER_MS=4000 \
    LD_LIBRARY_PATH="$build/sim" "$build/ui/zorva-tester" &
pids+=($!)

window=$(wait_for "^ZORVA tester — ")
# VDD on and the LED red, so that the question has settings to list: clicks where the
# window shows the VDD box and the LED's red button at 96 DPI; the trace tells whether
# they reached the programmer.
xdotool mousemove --window "$window" 22 183 click 1
sleep 0.3
xdotool mousemove --window "$window" 34 149 click 1
sleep 0.3
grep -q '21 80 80 87 94' "$trace" || { echo "VDD could not be switched on" >&2; exit 1; }
# The box of the lost link (titled as the window now is, with no serial), then the bar.
box=
for _ in $(seq 150); do
    box=$(xdotool search --onlyvisible --name "^ZORVA tester$" 2>/dev/null | grep -vx "$window" | head -n1 || true)
    [[ -n $box ]] && break
    sleep 0.1
done
[[ -n $box ]] || { echo "no message box appeared" >&2; exit 1; }
xdotool windowactivate --sync "$box" key --clearmodifiers Return
sleep 0.5
mkdir -p "$out"
import -frame -window "$window" "$out/window-waiting.png"
question=$(wait_for "^Programmer back$")
sleep 0.3
import -frame -window "$question" "$out/restore-question.png"
xdotool windowactivate --sync "$question" key --clearmodifiers Escape
echo "$out/window-waiting.png $out/restore-question.png"
