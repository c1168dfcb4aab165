#!/usr/bin/env bash
# Builds zorva-cli.exe with mingw-w64 (the "windows" preset) and packs it with its README
# into build-windows/zorva-cli-VERSION-windows-x86_64.zip; prints the zip's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset windows >/dev/null
cmake --build build-windows -j "$(nproc)" --target zorva-cli >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
name=zorva-cli-$version-windows-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
# Without the build's debugging information: a tenth of the size.
x86_64-w64-mingw32-strip -o "$stage/$name/zorva-cli.exe" build-windows/cli/zorva-cli.exe
# Notepad reads either line end; CR LF keeps older viewers happy.
sed 's/$/\r/' packaging/windows/README.txt >"$stage/$name/README.txt"
zip_file=$root/build-windows/$name.zip
rm -f "$zip_file"
# The last commit's time (or SOURCE_DATE_EPOCH's): the same sources give the same zip.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
touch -d @"$stamp" "$stage/$name" "$stage/$name"/*
(cd "$stage" && zip -q -X -r "$zip_file" "$name")
echo "$zip_file"
