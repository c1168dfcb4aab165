#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 (the "windows" preset) and runs their suites
# as Windows programs under Wine, in a Wine prefix of its own that is removed afterwards.
# No display is needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zorva-wine.XXXXXX")
export WINEPREFIX
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
export WINEDEBUG=-all
# No prompts to install Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1

cmake --preset windows >/dev/null
cmake --build build-windows -j "$(nproc)"
ctest --test-dir build-windows --output-on-failure -j "$(nproc)"
