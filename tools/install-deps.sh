#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the simulator run need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config dpkg-dev file python3
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev googletest
    fonts-liberation2
    xvfb xauth x11-utils xdotool imagemagick
    tesseract-ocr tesseract-ocr-eng
    valgrind
    locales
)

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests of number formats run under a locale with a decimal comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating the de_DE.UTF-8 locale"
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
