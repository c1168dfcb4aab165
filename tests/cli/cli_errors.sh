#!/usr/bin/env bash
# zorva-cli's usage errors (exit 2), the window's messages when no programmer can be used
# (exit 3) and the FPGA image's errors (exit 4): each says what is wrong on standard
# error, and none switches anything.
# Usage: cli_errors.sh ZORVA_CLI SIM_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$@"

run() { # expected-status expected-first-stderr-line arguments...
    local status=$1 message=$2
    shift 2
    rc=0
    "$cli" "$@" >"$work/out" 2>"$work/err" || rc=$?
    expect_eq "zorva-cli $*: exit status" "$status" "$rc"
    expect_eq "zorva-cli $*: message" "$message" "$(head -n1 "$work/err")"
}

run 2 "zorva-cli: no command given (commands: list, monitor, shell, selftest, setup, serve)"
run 2 "zorva-cli: unknown command 'flash' (commands: list, monitor, shell, selftest, setup, serve)" flash
run 2 "zorva-cli: unknown option --speed" shell --speed 3
run 2 "zorva-cli: --serial takes a programmer's serial (A604 and four hex digits, such as A6041234), not '1234'" --serial 1234 list
run 2 "zorva-cli: VDD level 6000 mV is outside 1800 to 5500 mV" monitor --vdd 6000
run 2 "zorva-cli: --format takes table, csv, jsonl, sr or vcd, not 'xml'" monitor --format xml
run 2 "zorva-cli: --vdd belongs to 'monitor'" shell --vdd 3300
run 2 "zorva-cli: VDD level 99999999999999999999 mV is outside 1800 to 5500 mV" \
    monitor --vdd 99999999999999999999

# The FPGA image: a file that cannot be used, found before anything is opened.
run 4 "zorva-cli: FPGA image $work/missing.bin: cannot be read (No such file or directory)" \
    --fpga-image "$work/missing.bin" shell
# A FIFO is refused by its type; opening it must not wait for a writer (the timeout only
# ends a run that hangs).
mkfifo "$work/image.fifo"
rc=0
timeout -s KILL 20 "$cli" --fpga-image "$work/image.fifo" shell </dev/null >"$work/out" 2>"$work/err" || rc=$?
expect_eq "a FIFO as the image: exit status" 4 "$rc"
expect_eq "a FIFO as the image: message" "zorva-cli: FPGA image $work/image.fifo: is not a regular file" \
    "$(head -n1 "$work/err")"
rc=0
ZORVA_FPGA_IMAGE=$work/image.fifo timeout -s KILL 20 "$cli" --version >"$work/out" 2>&1 || rc=$?
expect_eq "a FIFO named by ZORVA_FPGA_IMAGE: --version's exit status" 0 "$rc"
expect_eq "a FIFO named by ZORVA_FPGA_IMAGE: --version says why" \
    "FPGA image $work/image.fifo: is not a regular file" "$(sed -n 3p "$work/out")"

# The window's messages.
export ZORVA_SIM_DEVICES=
run 3 "zorva-cli: OpenDevice: Open failed" shell
expect_eq "no programmer: the shell's one reply" '{"ok":false,"error":"OpenDevice: Open failed"}' \
    "$(cat "$work/out")"
run 3 "zorva-cli: OpenDevice: Open failed" list
export ZORVA_SIM_DEVICES=A600:A003:A6041234,A600:A003:A6045678
run 3 "zorva-cli: Connect only one ZORVA programmer!" monitor --duration 1
rc=0
"$cli" list --json >"$work/list.json" || rc=$?
expect_eq "two programmers: list" \
    '[{"serial":"A6041234","backend":"D2XX (libftd2xx.so)","busy":false},{"serial":"A6045678","backend":"D2XX (libftd2xx.so)","busy":false}]' \
    "$(cat "$work/list.json")"
# The list comes from the library's device list: no device is opened, and one that
# another program holds is there, busy.
rc=0
ZORVA_SIM_DEVICES=A600:A003:A6041234,A600:A003:A6045678:closed ZORVA_SIM_TRACE=$work/list.trace \
    "$cli" list >"$work/list.txt" || rc=$?
expect_eq "list with one busy: exit status" 0 "$rc"
expect_eq "list with one busy" \
    "$(printf 'A6041234  D2XX (libftd2xx.so)\nA6045678  D2XX (libftd2xx.so)  busy (another program holds it)')" \
    "$(cat "$work/list.txt")"
if grep -q '^FT_Open\|^FT_Close\|^FT_Write\|^FT_ResetDevice\|^FT_SetBitMode' "$work/list.trace"; then
    fail "list opened a device: $(grep -m1 '^FT_Open\|^FT_Close\|^FT_Write\|^FT_ResetDevice\|^FT_SetBitMode' "$work/list.trace")"
fi
grep -q '^FT_GetDeviceInfoList' "$work/list.trace" || fail "list reads the library's device list"
rc=0
echo status | "$cli" --serial A6045678 shell >"$work/serial.replies" 2>/dev/null || rc=$?
expect_eq "--serial picks one of two: exit status" 0 "$rc"
grep -q '"serial":"A6045678"' "$work/serial.replies" || fail "--serial picks one of two: the reading's serial"
unset ZORVA_SIM_DEVICES

# A corrupt image: the programmer's FPGA does not take it. The image's status, not "no
# programmer"; nothing is sent to an unconfigured programmer, and its handle is closed.
head -c 1000 /dev/zero >"$work/junk.bin"
export ZORVA_SIM_TRACE=$work/junk.trace
run 4 "zorva-cli: OpenDevice: ZORVA configuration failed" --fpga-image "$work/junk.bin" shell
if grep -q '^FT_Write 2[0-9] ' "$work/junk.trace"; then
    fail "an unconfigured programmer gets no command"
fi
expect_eq "a corrupt image: the handle is closed at the end" "FT_Close" \
    "$(tail -n1 "$work/junk.trace" | cut -d' ' -f1)"
unset ZORVA_SIM_TRACE

# No bridge library at all; skipped where the machine has one without the simulator.
empty=$work/nolib
mkdir "$empty"
LD_LIBRARY_PATH=$empty "$cli" list >/dev/null 2>"$work/nolib.err" || true
if grep -q 'Cannot load ftd2xx.dll library' "$work/nolib.err"; then
    LD_LIBRARY_PATH=$empty run 3 "zorva-cli: Cannot load ftd2xx.dll library" shell
    LD_LIBRARY_PATH=$empty run 3 "zorva-cli: Cannot load ftd2xx.dll library" list
else
    echo "a bridge library is found on this machine without the simulator: the no-library case is not run"
fi

rc=0
"$cli" --version >"$work/version" || rc=$?
expect_eq "--version: exit status" 0 "$rc"
# As the window answers it: the libraries in the order they are tried, none loaded.
grep -q '^Bridge: D2XX (libftd2xx.so, liblin_ftd2xx.so), else libftdi1 [0-9.]*$' "$work/version" ||
    fail "--version: the bridge libraries"
grep -q '^zorva-cli [0-9]*\.[0-9]*\.[0-9]*$' "$work/version" || fail "--version: the version"
expect_eq "--version: three lines" 3 "$(wc -l <"$work/version")"
grep -q '^FPGA image: built in, [0-9]* bytes, CRC-32 [0-9A-F]\{8\}$' "$work/version" ||
    fail "--version: the image"
rc=0
"$cli" --help >"$work/help" || rc=$?
expect_eq "--help: exit status" 0 "$rc"
for status in "0 success" "1 a check or command failed" "2 usage error" "3 no programmer" \
    "4 the FPGA image" "5 the output or the report"; do
    tr '\n' ' ' <"$work/help" | tr -s ' ' | grep -q "$status" || fail "--help: exit status $status"
done
finish
