# Sourced by the scripts that take pictures of the window: a private X server with openbox
# (so that the pictures show the title bars), torn down with whatever they started.
# After `source`, the caller has $home (a private folder), pids (the programs to end,
# last first) and DISPLAY set to a display that a window manager manages.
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

Xvfb -displayfd 9 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 9>"$home/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $home/display ]] && break; sleep 0.05; done
[[ -s $home/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$home/display")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
source "$(dirname "${BASH_SOURCE[0]}")/window_manager_ready.sh"
wait_for_window_manager || { echo "openbox manages no window" >&2; exit 1; }

wait_for() { # a window title pattern
    local found=
    for _ in $(seq 150); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [[ -n $found ]] && break
        sleep 0.1
    done
    [[ -n $found ]] || { echo "no window named $1 appeared" >&2; exit 1; }
    echo "$found"
}
