#!/usr/bin/env bash
# Builds the Debian package, installs it, starts the installed tester under a real
# X server against the programmer simulator and checks from outside the process
# that the window appears, shows the programmer's serial and shuts down cleanly; and that
# the command-line tool installed beside it finds the programmer.
# Usage: installed_tester_e2e.sh <build dir> <artifact dir>
set -euo pipefail

build_dir=$(cd "$1" && pwd)
artifacts=${2:-$build_dir/artifacts}
mkdir -p "$artifacts"
work=$(mktemp -d)
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo -n); fi

fail() { echo "FAIL: $*" >&2; exit 1; }

cleanup() {
    [[ -n ${tester_pid:-} ]] && kill -9 "$tester_pid" 2>/dev/null || true
    [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null || true
    "${sudo_cmd[@]}" dpkg --remove zorva-tester >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# 1. Package and install.
(cd "$build_dir" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
info=$(dpkg-deb --info "$deb")
[[ $info == *"Depends:"*libqt6widgets6* ]] || fail "package does not depend on Qt Widgets"
contents=$(dpkg-deb --contents "$deb")
[[ $contents != *libftd2xx* ]] || fail "the simulator was packaged with the tester"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$deb" >/dev/null
for f in /usr/bin/zorva-tester /usr/bin/zorva-cli /usr/lib/udev/rules.d/60-zorva-programmer.rules \
         /usr/share/applications/zorva-tester.desktop \
         /usr/share/icons/hicolor/scalable/apps/zorva-tester.svg; do
    [[ -e $f ]] || fail "$f was not installed"
done

# The command-line tool from the package, with no display, against the simulator.
cli_out=$(env -u DISPLAY LD_LIBRARY_PATH="$build_dir/sim" /usr/bin/zorva-cli list) ||
    fail "the installed zorva-cli did not list the simulated programmer"
[[ $cli_out == "A6041234  D2XX (libftd2xx.so)" ]] || fail "zorva-cli list printed: $cli_out"

# 2. A real X server.
display=":$((100 + RANDOM % 400))"
Xvfb "$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo -display "$display" >/dev/null 2>&1 || fail "Xvfb did not start"

# 3. The installed tester against the simulator.
trace="$work/trace.txt"
DISPLAY=$display LD_LIBRARY_PATH="$build_dir/sim" ZORVA_SIM_TRACE="$trace" \
    /usr/bin/zorva-tester >"$work/tester.log" 2>&1 &
tester_pid=$!
window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name '^ZORVA tester$' | head -1) ||
    fail "no window titled 'ZORVA tester' appeared"
sleep 1.5 # a few poll ticks, so the readings are on screen

# 4. A screenshot, kept as an artifact; it must not be blank.
shot="$artifacts/installed-tester.png"
DISPLAY=$display import -window "$window" "$shot"
colours=$(convert "$shot" -format '%k' info:)
((colours > 8)) || fail "the window is blank ($colours colours)"

# 5. The serial of the simulated programmer (A6041234 -> 041234), read off the screen.
convert "$shot" -resize 300% -colorspace Gray "$work/big.png"
tesseract "$work/big.png" "$work/ocr" >/dev/null 2>&1
grep -q "SN: *041234" "$work/ocr.txt" || { cat "$work/ocr.txt" >&2; fail "the serial is not shown"; }

# 6. Close through the normal path and check the shutdown sequence reached the programmer.
kill -TERM "$tester_pid"
for _ in $(seq 100); do kill -0 "$tester_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$tester_pid" 2>/dev/null; then fail "the tester did not close"; fi
wait "$tester_pid" && status=0 || status=$?
tester_pid=
((status == 0)) || fail "the tester exited with status $status"
writes=$(grep '^FT_Write' "$trace" | tail -3 | sed -E 's/^FT_Write +//; s/ *->.*$//')
expected=$'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90'
[[ "${writes^^}" == "$expected" ]] || { printf '%s\n' "$writes" >&2; fail "the shutdown sequence was not the last three writes"; }
echo "installed tester: window, serial and shutdown sequence verified; screenshot $shot"
