# Sourced by the scripts that run programs on an X server of their own.
# start_private_display DIR: starts Xvfb (1280x1024x24, 96 DPI, no TCP) on a display
# number the server chooses itself, so nobody else's display is taken; sets
# private_display_pid at once (for the caller's cleanup) and exports DISPLAY once the
# server is up. DIR holds the server's notes. Fails when it does not start.
start_private_display() {
    local dir=$1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    private_display_pid=$!
    for _ in $(seq 100); do
        [[ -s $dir/display ]] && break
        sleep 0.05
    done
    if [[ ! -s $dir/display ]]; then
        echo "Xvfb did not start" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=:$(head -n1 "$dir/display")
}

# start_private_work: makes a work folder ($work) and, at exit, ends the processes whose
# ids the caller added to private_pids, then the private X server, and removes the folder.
start_private_work() {
    work=$(mktemp -d)
    private_display_pid=
    private_pids=()
    trap end_private_work EXIT
}

end_private_work() {
    local pid
    for pid in "${private_pids[@]}" $private_display_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
