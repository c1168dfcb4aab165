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

home=$(mktemp -d)
pids=()
cleanup() {
    # The tester first, the X server last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$home"
}
trap cleanup EXIT

# A free display of its own, and openbox, so that the pictures show the title bars.
Xvfb -displayfd 9 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 9>"$home/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $home/display ]] && break; sleep 0.05; done
[[ -s $home/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$home/display")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# Ready only once it manages a window.
xmessage -name zorva-wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
probe=$!
for _ in $(seq 600); do
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'window id # 0x' && break
    sleep 0.1
done
kill "$probe"
wait "$probe" 2>/dev/null || true

# The setup as the one opened last, so that the start offers it.
mkdir -p "$home/config/zorva-tester" "$home/state"
echo "$setup" >"$home/config/zorva-tester/recent-setups"
XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state QT_FONT_DPI=96 \
    LD_LIBRARY_PATH="$build/sim" "$build/ui/zorva-tester" &
pids+=($!)

wait_for() { # a window title pattern
    local found=
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [[ -n $found ]] && break
        sleep 0.1
    done
    [[ -n $found ]] || { echo "no window named $1 appeared" >&2; exit 1; }
    echo "$found"
}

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
