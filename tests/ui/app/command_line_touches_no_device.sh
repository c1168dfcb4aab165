#!/usr/bin/env bash
# The real program's --help, --version and a usage error: each ends at once with its
# status, with no display at all or with one, and without loading the bridge library
# (the simulator, first on the library path, would open its trace file the moment it
# was loaded).
# Usage: command_line_touches_no_device.sh <zorva-tester> <directory of libftd2xx.so> <version>
set -euo pipefail
tester=$1
sim_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL ($screen): $*" >&2; exit 1; }

run() { # arguments...; sets status, and leaves out, err and the trace in $work
    rm -f "$work/trace"
    status=0
    local display=()
    if [[ $screen == offscreen ]]; then display=(QT_QPA_PLATFORM=offscreen); fi
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${display[@]}" XDG_RUNTIME_DIR="$work" \
        LD_LIBRARY_PATH="$sim_dir" ZORVA_SIM_TRACE="$work/trace" \
        timeout 20 "$tester" "$@" >"$work/out" 2>"$work/err" || status=$?
    [[ ! -e $work/trace ]] || fail "$*: the bridge library was loaded"
}

for screen in none offscreen; do
    run --help
    ((status == 0)) || fail "--help: status $status"
    [[ $(head -n1 "$work/out") == "Usage: zorva-tester [options]" ]] ||
        fail "--help: $(head -n1 "$work/out")"
    [[ ! -s $work/err ]] || fail "--help wrote to stderr: $(cat "$work/err")"

    run --version
    ((status == 0)) || fail "--version: status $status"
    [[ $(head -n1 "$work/out") == "zorva-tester $version" ]] || fail "--version: $(cat "$work/out")"
    [[ ! -s $work/err ]] || fail "--version wrote to stderr: $(cat "$work/err")"

    run --no-such-option
    ((status == 2)) || fail "unknown option: status $status"
    [[ ! -s $work/out ]] || fail "unknown option wrote to stdout: $(cat "$work/out")"
    [[ $(head -n1 "$work/err") == "zorva-tester: Unknown option 'no-such-option'." ]] ||
        fail "unknown option: $(cat "$work/err")"
done
echo "--help, --version and a usage error end at once and touch no device"
