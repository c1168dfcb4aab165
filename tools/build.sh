#!/usr/bin/env bash
# Configures and builds with a preset (default: "default", into build/); extra
# arguments go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${ZORVA_PRESET:-default}
cd "$root"
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
