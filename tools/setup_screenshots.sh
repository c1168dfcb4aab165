#!/usr/bin/env bash
# Pictures of the setups in the window, against the programmer simulator on a private X
# server: the preview of the changes as the start offers the last setup, the window once
# it is applied, and its History.
# Usage: tools/setup_screenshots.sh [setup.toml] [docs folder]
#   ZORVA_BUILD_DIR names the build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVA_BUILD_DIR:-$root/build}
setup=$(realpath "${1:-$root/docs/setups/mcu-3v3-icsp.toml}")
out=${2:-$root/docs}

source "$root/tools/screenshot_display.sh"

# The setup as the one opened last, so that the start offers it.
mkdir -p "$home/config/zorva-tester" "$home/state"
echo "$setup" >"$home/config/zorva-tester/recent-setups"
XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state QT_FONT_DPI=96 \
    LD_LIBRARY_PATH="$build/sim" "$build/ui/zorva-tester" &
pids+=($!)

question=$(wait_for "^Open the last setup$")
xdotool windowactivate --sync "$question" key --clearmodifiers alt+y
preview=$(wait_for "^Apply setup - ZORVA tester$")
sleep 0.5
mkdir -p "$out"
import -frame -window "$preview" "$out/setup-preview.png"
xdotool windowactivate --sync "$preview" key --clearmodifiers alt+a
window=$(wait_for "^ZORVA tester — .* — ")
sleep 1 # a few status polls, so the readings are filled in
import -frame -window "$window" "$out/window-setup.png"
# The History, its lanes named as the setup names the pins.
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+h
history=$(wait_for "History")
sleep 2
import -frame -window "$history" "$out/history-setup.png"
echo "$out/setup-preview.png $out/window-setup.png $out/history-setup.png"
