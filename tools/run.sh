#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tester against the programmer simulator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
ZORVA_BUILD_DIR=$root/build "$root/tools/build.sh"
export LD_LIBRARY_PATH="$root/build/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$root/build/ui/zorva-tester" "$@"
