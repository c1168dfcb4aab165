#!/usr/bin/env bash
# The Python example of docs/scpi.md, taken from the document as it stands and run with
# PyVISA against zorva-cli serve on the simulator: it must work as printed, and its
# closing the connection must leave the bench released and off.
# Usage: scpi_example.sh ZORVA_CLI SIM_DIR DOCUMENT
source "$(dirname "$0")/cli_test_lib.sh" "$1" "$2"
document=$3
export ZORVA_SIM_TRACE=$work/trace

sed -n '/^```python$/,/^```$/p' "$document" | sed '1d;$d' >"$work/example.py"
lines=$(wc -l <"$work/example.py")
((lines >= 8 && lines <= 20)) || fail "the document holds one short example (found $lines lines)"

start_server "$cli" serve --listen 127.0.0.1:0
[[ -n $address ]] || { fail "the server listens: $(cat "$work/err")"; finish; }

rc=0
ZORVA_SCPI_RESOURCE="TCPIP::${address%:*}::${address#*:}::SOCKET" \
    /usr/bin/python3 "$work/example.py" >"$work/printed" 2>"$work/example.err" || rc=$?
expect_eq "the example's exit status" 0 "$rc"
expect_eq "what the example prints" $'ZORVA programmer\nVDD 3.30 V, then -222' "$(cat "$work/printed")"
# Its end released the bench: the release's writes are in the trace before the server ends.
for _ in $(seq 400); do
    grep -q 'programmer reset' "$work/state/zorva-tester/events.log" 2>/dev/null && break
    sleep 0.05
done
expect_eq "the example's close released the bench" \
    $'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90' \
    "$(writes_after_bring_up "$work/trace" | grep -vx '24 2C 16 29 80 29 81 29 83' | tail -n3)"
kill -TERM "$server"
wait "$server" || true
finish
