#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the simulator run need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config dpkg-dev file python3
    qt6-base-dev libgl-dev
    libftdi1-dev libusb-1.0-0-dev
    libgtest-dev libgmock-dev googletest
    fonts-liberation2
    xvfb xauth x11-utils xdotool imagemagick
    tesseract-ocr tesseract-ocr-eng
    valgrind
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
