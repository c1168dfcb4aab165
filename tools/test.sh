#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite;
# then builds the suite again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs it once more (all but the installed-package test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
ZORVA_BUILD_DIR=$root/build "$root/tools/build.sh" -DZORVA_WERROR=ON
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
"$root/tools/valgrind-session.sh"

# Any sanitizer report fails its test. Leaks are suppressed only inside Qt, fontconfig
# and the system libraries (tools/lsan.supp), never in our code.
cmake --preset asan -S "$root" >/dev/null
cmake --build "$root/build-asan" -j "$(nproc)"
cd "$root/build-asan"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0 \
    ctest --output-on-failure -j "$(nproc)" --timeout 300 -LE system
