#!/usr/bin/env bash
# Builds the Debian package, installs it, starts the installed tester under a real
# X server against the programmer simulator and checks from outside the process
# that the window appears, shows the programmer's serial and shuts down cleanly: once
# on the D2XX stand-in, once with no D2XX library at all (libftdi1 on the stand-in
# libusb), where it also switches VDD on and reads it back, and leaves an unrelated
# FTDI device alone. It also checks that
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
    [[ -n ${holder_pid:-} ]] && "${sudo_cmd[@]}" kill -9 "$holder_pid" 2>/dev/null || true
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
[[ $info == *"Depends:"*libftdi1-2* ]] || fail "package does not depend on libftdi1"
contents=$(dpkg-deb --contents "$deb")
[[ $contents != *libftd2xx* ]] || fail "the simulator was packaged with the tester"
[[ $contents != *libusb-1.0* ]] || fail "the stand-in libusb was packaged with the tester"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$deb" >/dev/null
for f in /usr/bin/zorva-tester /usr/bin/zorva-cli /usr/lib/udev/rules.d/60-zorva-programmer.rules \
         /usr/share/applications/zorva-tester.desktop \
         /usr/share/icons/hicolor/scalable/apps/zorva-tester.svg; do
    [[ -e $f ]] || fail "$f was not installed"
done

# The device rule for the device itself, given to the user at the seat (uaccess) and to
# plugdev; the shared search lock the postinst makes, which nobody outside plugdev can
# open; and the rule reloaded and triggered for programmers already plugged in.
rule=$(cat /usr/lib/udev/rules.d/60-zorva-programmer.rules)
for part in 'SUBSYSTEM=="usb"' 'ENV{DEVTYPE}=="usb_device"' 'ATTR{idVendor}=="a600"' \
    'ATTR{idProduct}=="a003"' 'TAG+="uaccess"' 'MODE="0660"' 'GROUP="plugdev"'; do
    [[ $rule == *"$part"* ]] || fail "the udev rule lacks $part"
done
[[ -e /usr/lib/tmpfiles.d/zorva-tester.conf ]] || fail "the search lock's tmpfiles entry was not installed"
lock=/run/zorva-tester/FTDI_TULM_SEARCH.lock
[[ $(stat -c '%a %U %G' "$lock" 2>&1) == "660 root plugdev" ]] ||
    fail "the shared search lock: $(stat -c '%a %U %G' "$lock" 2>&1)"
if "${sudo_cmd[@]}" setpriv --reuid=nobody --regid=nogroup --clear-groups flock -n "$lock" true 2>/dev/null; then
    fail "a user outside plugdev took the shared search lock"
fi
mkdir "$work/control" "$work/fakebin"
dpkg-deb -e "$deb" "$work/control"
printf '#!/bin/sh\necho "$*" >>%q\n' "$work/udevadm.log" >"$work/fakebin/udevadm"
chmod +x "$work/fakebin/udevadm"
"${sudo_cmd[@]}" env PATH="$work/fakebin:$PATH" sh "$work/control/postinst" configure
[[ $(cat "$work/udevadm.log") == $'control --reload\ntrigger --action=add --subsystem-match=usb --attr-match=idVendor=a600 --attr-match=idProduct=a003' ]] ||
    fail "the postinst did not reload and trigger the rule: $(cat "$work/udevadm.log")"

# The installed zorva-cli takes that lock: while another program holds it, a search waits,
# says what for, and ends at once on SIGTERM.
mkfifo "$work/held" "$work/cli.err" "$work/release"
# The holder keeps the lock until its input ends.
"${sudo_cmd[@]}" /usr/bin/python3 -c 'import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.flock(fd, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()' "$lock" <"$work/release" >"$work/held" &
holder_pid=$!
exec 8>"$work/release"
read -r -t 20 _ <"$work/held" || fail "the shared search lock could not be taken"
env -u DISPLAY LD_LIBRARY_PATH="$build_dir/sim" /usr/bin/zorva-cli list >/dev/null 2>"$work/cli.err" &
cli_pid=$!
exec 7<"$work/cli.err"
read -r -t 20 told <&7 || fail "zorva-cli did not say what it waits for"
[[ $told == "zorva-cli: waiting: another program is searching for programmers (lock file $lock)" ]] ||
    fail "zorva-cli, waiting for the search lock, said: $told"
kill -TERM "$cli_pid"
wait "$cli_pid" && status=0 || status=$?
exec 7<&-
exec 8>&-
wait "$holder_pid" || true
holder_pid=
((status == 1)) || fail "zorva-cli, stopped while it waited for the search lock, exited with $status"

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

# The tester's window, found by its title; sets window and tester_pid.
start_tester() { # <library dir> <trace file> [VAR=value...]
    local libs=$1 trace=$2
    shift 2
    env DISPLAY="$display" LD_LIBRARY_PATH="$libs" ZORVA_SIM_TRACE="$trace" "$@" \
        /usr/bin/zorva-tester >"$work/tester.log" 2>&1 &
    tester_pid=$!
    window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name '^ZORVA tester.*A6041234$' | head -1) ||
        fail "no window titled 'ZORVA tester' appeared"
    sleep 1.5 # a few poll ticks, so the readings are on screen
}

# A screenshot, kept as an artifact (it must not be blank), and what OCR reads in it.
read_window() { # <artifact name>
    local shot="$artifacts/$1"
    DISPLAY=$display import -window "$window" "$shot"
    local colours
    colours=$(convert "$shot" -format '%k' info:)
    ((colours > 8)) || fail "the window is blank ($colours colours)"
    convert "$shot" -resize 300% -colorspace Gray "$work/big.png"
    tesseract "$work/big.png" "$work/ocr" >/dev/null 2>&1
    cat "$work/ocr.txt"
}

# Where OCR finds a word standing alone in the window (window pixels): "x y" of its centre.
find_word() { # <word>
    DISPLAY=$display import -window "$window" "$work/find.png"
    convert "$work/find.png" -resize 300% -colorspace Gray "$work/find-big.png"
    tesseract "$work/find-big.png" "$work/find" tsv >/dev/null 2>&1
    awk -F'\t' -v word="$1" '$12 == word { print int(($7 + $9 / 2) / 3), int(($8 + $10 / 2) / 3); exit }' \
        "$work/find.tsv"
}

# Closes through the normal path (a quit signal) and waits for a clean exit.
stop_tester() {
    kill -TERM "$tester_pid"
    for _ in $(seq 100); do kill -0 "$tester_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$tester_pid" 2>/dev/null; then fail "the tester did not close"; fi
    local status
    wait "$tester_pid" && status=0 || status=$?
    tester_pid=
    ((status == 0)) || fail "the tester exited with status $status"
}

expected_shutdown=$'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90'

# 3. On the D2XX stand-in: the serial of the simulated programmer (A6041234 -> 041234),
#    read off the screen, and the shutdown sequence as the last three writes.
trace="$work/trace.txt"
start_tester "$build_dir/sim" "$trace"
ocr=$(read_window installed-tester.png)
grep -q "SN: *041234" <<<"$ocr" || { echo "$ocr" >&2; fail "the serial is not shown"; }
stop_tester
writes=$(grep '^FT_Write' "$trace" | tail -3 | sed -E 's/^FT_Write +//; s/ *->.*$//')
[[ "${writes^^}" == "$expected_shutdown" ]] || { printf '%s\n' "$writes" >&2; fail "the shutdown sequence was not the last three writes"; }

# 4. With no D2XX library anywhere: libftdi1 on the stand-in libusb, with a USB-serial
#    adapter (0403:6001) attached beside the programmer. VDD is switched on by a click on
#    its box's caption, found where OCR reads "VDD" alone, and read back.
usb_trace="$work/usb-trace.txt"
start_tester "$build_dir/sim/usb" "$usb_trace" ZORVA_SIM_DEVICES=A600:A003:A6041234,0403:6001:FT9X1Y2Z
vdd_box=$(find_word VDD)
[[ -n $vdd_box ]] || fail "the VDD box was not found on the screen"
# shellcheck disable=SC2086 # "x y"
DISPLAY=$display xdotool mousemove --window "$window" $vdd_box click 1
sleep 1
ocr=$(read_window installed-tester-libftdi.png)
grep -q "SN: *041234" <<<"$ocr" || { echo "$ocr" >&2; fail "the serial is not shown on libftdi"; }
grep -Eq "VDD: *(2\.9[5-9]|3\.0[0-5]) *V" <<<"$ocr" || { echo "$ocr" >&2; fail "VDD does not read about 3.00 V"; }
stop_tester
grep -q '^bulk_out #0 13 ' "$usb_trace" || fail "no VDD level was written"
if grep -E '^(libusb_open|libusb_claim_interface|libusb_detach_kernel_driver|control|bulk_)[a-z_ ]* #1 ' "$usb_trace" >&2; then
    fail "the USB-serial adapter was touched"
fi
writes=$(grep '^bulk_out #0' "$usb_trace" | tail -3 | sed -E 's/^bulk_out #0 +//; s/ *->.*$//')
[[ "${writes^^}" == "$expected_shutdown" ]] || { printf '%s\n' "$writes" >&2; fail "the shutdown sequence was not the last three writes on libftdi"; }
echo "installed tester: window, serial, VDD on libftdi, shutdown sequences verified; screenshots in $artifacts"
