#!/usr/bin/env bash
# Makes the locales the tests format readings in (German: a comma; Pashto: a non-ASCII
# separator) part of the system's own list, /etc/locale.gen, and builds them with
# locale-gen. A locale made with localedef alone is dropped by the next locale-gen
# anywhere on the machine (it rebuilds the archive from that list), so it is listed.
set -euo pipefail

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

list=/etc/locale.gen
# "name charset", as locale-gen reads them; the name with its charset, so that
# setlocale finds "de_DE.UTF-8" and "ps_AF.UTF-8" alike.
entries=("de_DE.UTF-8 UTF-8" "ps_AF.UTF-8 UTF-8")

missing=0
for entry in "${entries[@]}"; do
    if ! grep -qxF "$entry" "$list" 2>/dev/null; then
        echo "Listing the locale ${entry%% *} in $list"
        echo "$entry" | "${sudo_cmd[@]}" tee -a "$list" >/dev/null
    fi
    name=${entry%% *}
    if ! locale -a 2>/dev/null | grep -qix "${name%%.*}.utf8"; then
        missing=1
    fi
done
if ((missing)); then
    "${sudo_cmd[@]}" locale-gen --keep-existing
fi
