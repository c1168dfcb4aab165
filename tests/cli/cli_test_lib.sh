# Shared by the zorva-cli tests: the simulator on the library path, a private work
# directory, the simulator's trace and checks that say what went wrong.
# Usage in a test: source "$(dirname "$0")/cli_test_lib.sh" "$cli" "$sim_dir"
set -euo pipefail
cli=$1
export LD_LIBRARY_PATH=$2${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing from the caller's environment may arm a simulator fault.
for variable in $(env | sed -n 's/^\(ZORVA_SIM_[A-Z_]*\)=.*/\1/p'); do unset "$variable"; done
unset ZORVA_FPGA_IMAGE
# The event log goes to $work/state, never the caller's own.
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state HOME=$work
export LC_ALL=C
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expect_eq() { # what expected actual
    if [[ $2 != "$3" ]]; then
        fail "$1"
        echo "  expected: $2" >&2
        echo "  actual:   $3" >&2
    fi
}

# The bytes of every FT_Write after the bring-up's calibration request, one write a line.
writes_after_bring_up() {
    sed -n '/^FT_Write .*(216 bytes)/,$p' "$1" | sed -n '2,$s/^FT_Write \(.*\) -> .*/\1/p'
}

# Starts a server's command line ("$cli" serve --listen 127.0.0.1:0 ...) in the background
# and waits until it says where it listens; sets server (its pid) and address
# ("127.0.0.1:PORT", empty when it never listened). A check that ends the script early
# leaves no server behind.
start_server() {
    "$@" >"$work/out" 2>"$work/err" &
    server=$!
    trap 'kill -TERM "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
    for _ in $(seq 400); do
        grep -q '^listening on ' "$work/out" && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.05
    done
    address=$(sed -n 's/^listening on //p' "$work/out")
}

finish() {
    if ((failures)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
