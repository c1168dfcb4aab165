#!/usr/bin/env bash
# The real program under a real window manager (openbox) on an 800x600 screen: each
# window opens with its frame wholly on the screen (the main window at scale 1 and at
# QT_SCALE_FACTOR=2, where its controls scroll; the History window), and a second
# tester opens away from the first, each titled with its programmer's serial; at scale 2,
# a setup's preview, whose buttons must be reachable. Pictures
# of both scales go to the artifacts folder.
# Usage: windows_on_a_small_screen.sh <zorva-tester> <directory of libftd2xx.so> <artifacts>
set -euo pipefail
tester=$1
sim_dir=$2
artifacts=$3
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    tail -n 3 "$work"/*.out >&2 2>/dev/null || true
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null || true); do
        echo "  window $id '$(xdotool getwindowname "$id" 2>/dev/null)': $(frame_of "$id" 2>/dev/null || echo unframed)" >&2
    done
    exit 1
}
command -v openbox >/dev/null || fail "openbox is not installed (tools/install-deps.sh)"
mkdir -p "$artifacts"

Xvfb -displayfd 9 -screen 0 800x600x24 -dpi 96 -nolisten tcp 9>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
openbox --sm-disable >"$work/openbox.out" 2>&1 &
pids+=($!)
source "$(dirname "$0")/../../../tools/window_manager_ready.sh"
wait_for_window_manager || fail "openbox manages no window"
export XDG_RUNTIME_DIR=$work/runtime XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config LD_LIBRARY_PATH=$sim_dir
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export ZORVA_SIM_DEVICES=A600:A003:A6041234,A600:A003:A6045678

# The frame of a window as "left top right bottom", once the window manager has framed it.
frame_of() {
    local id=$1 extents geometry
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
    [[ -n $extents ]] || return 1
    geometry=$(xwininfo -id "$id")
    local x y w h l r t b
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
    w=$(sed -n 's/.*Width: *//p' <<<"$geometry")
    h=$(sed -n 's/.*Height: *//p' <<<"$geometry")
    read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
}
on_screen() { # frame
    local left top right bottom
    read -r left top right bottom <<<"$1"
    ((left >= 0 && top >= 0 && right <= 800 && bottom <= 600))
}
# Waits (a hang guard of 60 s: a loaded machine starts Qt slowly) for a window named so whose frame is wholly on the screen;
# prints its id. Fails with where its frame is.
window_on_screen() { # name-pattern
    local id frame=
    for _ in $(seq 600); do
        for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null || true); do
            if frame=$(frame_of "$id") && on_screen "$frame"; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "no window '$1' wholly on the 800x600 screen (frame: ${frame:-none})"
}

# Scale 1: the first tester, then a second one with the other programmer.
"$tester" --serial A6041234 >"$work/first.out" 2>&1 &
pids+=($!)
first=$(window_on_screen '^ZORVA tester.*A6041234$')
first_frame=$(frame_of "$first")
"$tester" --serial A6045678 >"$work/second.out" 2>&1 &
pids+=($!)
second=$(window_on_screen '^ZORVA tester.*A6045678$')
second_frame=$(frame_of "$second")
[[ $(cut -d' ' -f1-2 <<<"$first_frame") != $(cut -d' ' -f1-2 <<<"$second_frame") ]] ||
    fail "the second tester opened on top of the first: $first_frame"
import -window root "$artifacts/window-800x600.png"
# The History window (Ctrl+H) opens with its title bar on the screen.
xdotool windowactivate --sync "$first" key --clearmodifiers ctrl+h
history=$(window_on_screen 'History')
history_frame=$(frame_of "$history")
kill "${pids[@]:2}" 2>/dev/null || true
wait "${pids[@]:2}" 2>/dev/null || true
pids=("${pids[@]:0:2}")

# Scale 2: the layout is larger than the screen; the window fits and its controls scroll.
QT_SCALE_FACTOR=2 "$tester" --serial A6041234 >"$work/scaled.out" 2>&1 &
pids+=($!)
scaled=$(window_on_screen '^ZORVA tester.*A6041234$')
import -window root "$artifacts/window-800x600-scale2.png"
# A setup's preview fits too, so that its buttons can be reached.
xdotool windowactivate --sync "$scaled" key --clearmodifiers alt+f o
window_on_screen '^Open setup' >/dev/null
xdotool type --delay 10 "$(cd "$(dirname "$0")/../../../docs/setups" && pwd)/mcu-3v3-icsp.toml"
xdotool key Return
preview=$(window_on_screen '^Apply setup')
import -window root "$artifacts/setup-preview-800x600-scale2.png"
echo "frames (left top right bottom) on the 800x600 screen: first $first_frame, second" \
    "$second_frame, History $history_frame, scale 2 $(frame_of "$scaled"), its setup preview" \
    "$(frame_of "$preview"); pictures in $artifacts"
