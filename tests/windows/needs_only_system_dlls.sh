#!/usr/bin/env bash
# Fails when a Windows program or DLL imports a DLL that is not part of Windows itself:
# the compiler's runtime (libstdc++, libgcc, libwinpthread) must be linked in, and no Qt.
# Usage: needs_only_system_dlls.sh OBJDUMP FILE...
set -euo pipefail
objdump=$1
shift
system='^(kernel32|msvcrt|ws2_32|user32|advapi32)\.dll$'
status=0
for file in "$@"; do
    imports=$("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
    [[ -n $imports ]] || { echo "$file: no imports read: not what was built"; exit 2; }
    while read -r dll; do
        if ! grep -Eqi "$system" <<<"$dll"; then
            echo "$file needs $dll"
            status=1
        fi
    done <<<"$imports"
done
((status == 0)) && echo "only system DLLs: $(echo "$@" | xargs -n1 basename | tr '\n' ' ')"
exit "$status"
