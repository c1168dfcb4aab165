#!/usr/bin/env bash
# No program or library of the build carries an empty RUNPATH entry (an empty entry means
# the current directory: a libftd2xx.so or libftdi1.so.2 there would be loaded). Installed,
# the programs and libraries keep no search path outside their own folders.
# Usage: runpaths.sh <build dir>
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The RUNPATH or RPATH of an ELF file, as readelf shows it between the brackets.
search_path() {
    readelf -d "$1" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p'
}

elf_files() { # <folder>
    find "$1" -path '*/CMakeFiles' -prune -o -type f \( -perm -u+x -o -name '*.so*' \) -print |
        while read -r file; do
            [[ $(head -c4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] && echo "$file"
        done
}

checked=0
while read -r file; do
    checked=$((checked + 1))
    path=$(search_path "$file")
    [[ -z $path ]] && continue
    if [[ $path == :* || $path == *: || $path == *::* ]]; then
        echo "FAIL: $file: an empty entry in its search path [$path]" >&2
        failures=$((failures + 1))
    fi
done < <(elf_files "$build_dir")
((checked > 20)) || { echo "FAIL: only $checked ELF files found in $build_dir" >&2; exit 1; }

for component in tester simulator; do
    cmake --install "$build_dir" --prefix "$work/usr" --component "$component" >/dev/null
done
installed=0
while read -r file; do
    installed=$((installed + 1))
    path=$(search_path "$file")
    IFS=: read -r -a entries <<<"$path"
    for entry in "${entries[@]}"; do
        if [[ $entry != '$ORIGIN'* ]]; then
            echo "FAIL: installed $file searches [$path], outside its own folders" >&2
            failures=$((failures + 1))
        fi
    done
    if [[ -n $path && ($path == :* || $path == *: || $path == *::*) ]]; then
        echo "FAIL: installed $file: an empty entry in its search path [$path]" >&2
        failures=$((failures + 1))
    fi
done < <(elf_files "$work/usr")
for program in zorva-tester zorva-cli; do
    [[ -x $work/usr/bin/$program ]] || { echo "FAIL: $program was not installed" >&2; failures=$((failures + 1)); }
done
((failures == 0)) || exit 1
echo "no empty search-path entry in $checked files of the build, nor in $installed installed"
