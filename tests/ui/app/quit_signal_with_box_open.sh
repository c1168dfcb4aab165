#!/usr/bin/env bash
# The real program against the simulator: a quit signal that arrives while a message
# box waits for the operator ends the process through the window's close, and the
# shutdown sequence rules hold (nothing is written when no programmer is open; the
# release, power-off and reset words when one is). Off-screen, and on a private X server,
# where the box is a window of its own that outlives the tester window's close.
# Usage: quit_signal_with_box_open.sh <zorva-tester> <directory of libftd2xx.so>
set -euo pipefail
tester=$1
sim_dir=$2
work=$(mktemp -d)
pid=
xvfb=
cleanup() {
    if [[ -n $pid ]]; then kill -9 "$pid" 2>/dev/null || true; fi
    if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($platform): $*" >&2; exit 1; }

platform=x11
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || fail "Xvfb did not start"
display=:$(head -n1 "$work/display")

# Starts the tester with the given simulator settings; its trace goes to $trace.
start() {
    trace=$work/trace.$RANDOM
    local screen=(QT_QPA_PLATFORM=offscreen)
    if [[ $platform == x11 ]]; then screen=(QT_QPA_PLATFORM=xcb DISPLAY="$display"); fi
    env "${screen[@]}" XDG_RUNTIME_DIR="$work" LD_LIBRARY_PATH="$sim_dir" \
        ZORVA_SIM_TRACE="$trace" "$@" "$tester" >"$work/out" 2>"$work/err" &
    pid=$!
}

# Waits (a hang guard of 20 s, not a measure) until the trace has a line matching $1.
wait_for_trace() {
    for _ in $(seq 400); do
        grep -qE "$1" "$trace" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || fail "the tester ended before the trace showed $1"
        sleep 0.05
    done
    fail "the trace never showed $1"
}

# Sends the signal and waits (a hang guard of 10 s) for the process to end; it must
# end with status 0, the status of a normal close.
quit_with() {
    kill "-$1" "$pid"
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then fail "SIG$1: the process is still running"; fi
    local status=0
    wait "$pid" || status=$?
    pid=
    ((status == 0)) || { cat "$work/err" >&2; fail "SIG$1: exit status $status"; }
}

writes_after() { # the bytes of every FT_Write after the last line matching $1
    awk -v pattern="$1" '$0 ~ pattern { n = NR } { line[NR] = $0 }
        END { for (i = n + 1; i <= NR; ++i) if (line[i] ~ /^FT_Write /) print line[i] }' "$trace" |
        sed -E 's/^FT_Write +//; s/ *->.*$//'
}

for platform in offscreen x11; do
    # 1. No programmer: "OpenDevice: Open failed" waits before the window is shown.
    start ZORVA_SIM_DEVICES=
    wait_for_trace '^FT_ListDevices'
    sleep 0.5 # the box opens right after the search
    quit_with TERM
    ! grep -q '^FT_Write' "$trace" || fail "something was written with no programmer"

    # 2. Unplugged while polling: "Communication error!" waits after the connection closed.
    for signal in TERM INT HUP; do
        start ZORVA_SIM_UNPLUG_AFTER=3
        wait_for_trace '^FT_Close'
        sleep 0.5
        quit_with "$signal"
        [[ -z $(writes_after '^FT_Close') ]] || fail "SIG$signal: written after the connection closed"
    done

    # 3. Connected, no box: the shutdown sequence is the last thing written.
    start
    wait_for_trace '^FT_Read 9 '
    quit_with TERM
    expected=$'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90'
    [[ $(grep '^FT_Write' "$trace" | tail -3 | sed -E 's/^FT_Write +//; s/ *->.*$//') == "$expected" ]] ||
        fail "the shutdown sequence was not the last three writes"
done
echo "quit signals end the tester with and without a message box open"
