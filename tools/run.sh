#!/usr/bin/env bash
# Starts the tester against the programmer simulator. Installs what is missing, then
# builds only the tester and the simulator (in build-run/, with Ninja, so that a later
# start that finds nothing to build is quick), quietly: the build's output goes to
# build-run/run-build.log and is shown only when the build fails. Arguments go to the
# tester.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Qt would abort only after the build; say it at once.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    echo "run.sh: no display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "Start it in a desktop session, or set QT_QPA_PLATFORM (e.g. offscreen)." >&2
    exit 1
fi

"$root/tools/install-deps.sh"

build=$root/build-run
log=$build/run-build.log
build_tester_and_simulator() {
    [[ -f $build/CMakeCache.txt ]] || (cd "$root" && cmake --preset run)
    (cd "$root" && cmake --build --preset run -j "$(nproc)")
}
if [[ ! -f $build/CMakeCache.txt ]]; then
    echo "run.sh: building the tester and the simulator for the first time (a few minutes)"
fi
mkdir -p "$build"
if ! build_tester_and_simulator >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed; its output is above and in $log" >&2
    exit 1
fi

export LD_LIBRARY_PATH="$build/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$build/ui/zorva-tester" "$@"
