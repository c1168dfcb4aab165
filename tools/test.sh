#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
ZORVA_BUILD_DIR=$root/build "$root/tools/build.sh" -DZORVA_WERROR=ON
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
