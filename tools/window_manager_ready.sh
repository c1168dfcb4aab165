# Sourced: wait_for_window_manager returns once the window manager on $DISPLAY manages a
# window, or fails after about a minute. A window manager announces itself before it takes
# map requests, and a window mapped in between is never managed; so the probe window is
# mapped afresh until one is managed.
wait_for_window_manager() {
    local probe attempt
    for attempt in $(seq 12); do
        xmessage -name zorva-wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
        probe=$!
        for _ in $(seq 50); do
            if xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'window id # 0x'; then
                kill "$probe"
                wait "$probe" 2>/dev/null || true
                # Gone from the list again, so that it is not taken for a tester's window.
                for _ in $(seq 100); do
                    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'window id # 0x' || return 0
                    sleep 0.05
                done
                return 0
            fi
            sleep 0.1
        done
        kill "$probe" 2>/dev/null || true
        wait "$probe" 2>/dev/null || true
    done
    return 1
}
