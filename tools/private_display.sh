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
