#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the simulator run need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config dpkg-dev file python3
    qt6-base-dev libgl-dev
    libftdi1-dev libusb-1.0-0-dev
    nlohmann-json3-dev libtomlplusplus-dev libzip-dev
    sigrok-cli
    libgtest-dev libgmock-dev googletest
    fonts-liberation2 locales ninja-build
    xvfb xauth x11-utils xdotool imagemagick openbox
    tesseract-ocr tesseract-ocr-eng
    valgrind
    python3-pyvisa python3-pyvisa-py python3-pytest socat systemd
    g++-mingw-w64-x86-64-posix wine wine64 zip
    locales
)

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

# One query for all of them: this runs at every start of tools/run.sh.
installed=$( (dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true) |
    awk '$NF == "installed" { print $1 }')
missing=()
for p in "${packages[@]}"; do
    grep -qx "$p" <<<"$installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales the tests format readings in; a test that finds one missing fails.
"$(dirname "$0")/install-locales.sh"
