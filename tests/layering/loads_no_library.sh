#!/usr/bin/env bash
# Fails when PROGRAM, or any library it loads, needs a library whose name starts with PREFIX.
# ldd follows the whole chain, so a Qt pulled in through another library counts too.
set -euo pipefail
program=$1
prefix=$2
[[ -x $program ]] || { echo "not a program: $program"; exit 2; }
# readelf first: a program that is not a dynamic ELF file would make ldd's answer meaningless.
readelf -d "$program" | grep -q NEEDED || { echo "$program needs no libraries: not what was built"; exit 2; }
loaded=$(ldd "$program")
if grep -E "^\s*${prefix}" <<<"$loaded"; then
    echo "$program loads the libraries above"
    exit 1
fi
echo "$program loads no ${prefix}*"
