#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite;
# then builds the suite again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs it once more (all but the installed-package and build-layering tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install-deps.sh
tools/build.sh
ctest --preset default -j "$(nproc)"
tools/valgrind-session.sh

# Any sanitizer report fails its test. Leaks are suppressed only inside Qt, fontconfig
# and the system libraries (tools/lsan.supp), never in our code.
ZORVA_PRESET=asan tools/build.sh
ctest --preset asan -j "$(nproc)"

# The Windows programs, built with mingw-w64 and run under Wine.
tools/wine-run.sh
