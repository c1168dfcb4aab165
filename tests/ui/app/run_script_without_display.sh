#!/usr/bin/env bash
# tools/run.sh without any display says so at once: before it installs or builds
# anything. Runs a copy of the script beside a stand-in install script that records
# being called.
# Usage: run_script_without_display.sh <source dir>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/tools"
cp "$source_dir/tools/run.sh" "$work/tools/run.sh"
for stand_in in install-deps.sh build.sh; do
    printf '#!/bin/sh\necho called >>"%s/%s.called"\n' "$work" "$stand_in" >"$work/tools/$stand_in"
    chmod +x "$work/tools/$stand_in"
done

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH=/usr/bin:/bin \
    "$work/tools/run.sh" >"$work/out" 2>"$work/err" || status=$?
((status == 1)) || fail "status $status"
grep -q "no display" "$work/err" || fail "no word of the display: $(cat "$work/err")"
[[ ! -e $work/install-deps.sh.called && ! -e $work/build.sh.called ]] ||
    fail "it went on to install or build"
[[ ! -e $work/build-run && ! -e $work/build ]] || fail "it made a build directory"
echo "run.sh without a display stops at once"
