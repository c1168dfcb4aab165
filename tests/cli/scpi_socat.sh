#!/usr/bin/env bash
# A plain socat session with zorva-cli serve, as a person types it: every reply line as
# it comes back, and the writes of the session against the simulator's trace.
# Usage: scpi_socat.sh ZORVA_CLI SIM_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$1" "$2"
export ZORVA_SIM_TRACE=$work/trace

start_server "$cli" serve --listen 127.0.0.1:0
[[ -n $address ]] || { fail "the server listens: $(cat "$work/err")"; finish; }

# socat ends its side after the last line; the server answers every line before it
# sees the end, and the end releases the bench.
printf '%s\r\n' '*idn?' 'sour:vdd 3.3;:outp:vdd on' 'meas:vdd?' 'sour:vdd 7' \
    'syst:err?' 'syst:err?' 'outp:vdd?;:sour:vdd?' |
    socat -t 5 - "TCP:$address" >"$work/replies"
expect_eq "the replies" "$(printf '%s\n' \
    "ZORVA,ZORVA programmer,A6041234,$("$cli" --version | sed -n 's/^zorva-cli \([^ ]*\).*/\1/p')" \
    '3.300' \
    '-222,"Data out of range;VDD level 7000 mV is outside 1800 to 5500 mV"' \
    '0,"No error"' \
    '1;3.300')" "$(cat "$work/replies")"

kill -TERM "$server"
wait "$server" || true
expect_eq "the session's writes: VDD on, then released and off at the disconnect" \
    "$(printf '%s\n' '13 91 EC' '12 8F F2' '13 91 EC' '12 8F F2' '21 80 80 87 94' \
        '20 80 90 A0 F0' '21 80 80 8B 94' '21 80 80 81 90' '20 80 90 A0 F0' '21 80 80 8B 94' \
        '21 80 80 81 90')" \
    "$(writes_after_bring_up "$work/trace" | grep -vx '24 2C 16 29 80 29 81 29 83')"
finish
