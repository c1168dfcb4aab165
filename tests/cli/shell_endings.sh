#!/usr/bin/env bash
# However zorva-cli shell ends, the programmer gets the shutdown sequence: end of input
# (also without a last newline), SIGTERM, Ctrl-C (SIGINT), a hang-up, and a reader of
# the replies that went away. After the link fails nothing more is written.
# Usage: shell_endings.sh ZORVA_CLI SIM_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$@"

shutdown_bytes=$'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90'

# The last three writes and the last call of a run's trace.
expect_shutdown_at_end() { # name trace
    expect_eq "$1: the last writes are the shutdown sequence" "$shutdown_bytes" \
        "$(writes_after_bring_up "$2" | tail -n3)"
    expect_eq "$1: then the handle is closed" "FT_Close" "$(tail -n1 "$2" | cut -d' ' -f1)"
}

# End of input, the last line without its newline.
export ZORVA_SIM_TRACE=$work/eof.trace
rc=0
printf 'vdd on\npin D 1' | "$cli" shell >"$work/eof.replies" 2>"$work/eof.stderr" || rc=$?
expect_eq "end of input: exit status" 0 "$rc"
expect_eq "end of input: both commands answered" 2 "$(grep -c '"ok":true' "$work/eof.replies")"
expect_eq "end of input: the last line counted" $'20\nC3' \
    "$(writes_after_bring_up "$work/eof.trace" | sed -n '4,5p')"
expect_shutdown_at_end "end of input" "$work/eof.trace"

# The shell on FIFOs: its input on descriptor 3, its replies on descriptor 4; sets pid.
start_shell() { # name
    mkfifo "$work/$1.in" "$work/$1.out"
    "$cli" shell <"$work/$1.in" >"$work/$1.out" 2>"$work/$1.stderr" &
    pid=$!
    exec 3>"$work/$1.in" 4<"$work/$1.out"
}

# A signal while the shell waits for input: once the reply to the first command has
# been read from its pipe, the signal is sent.
for signal in TERM INT HUP; do
    export ZORVA_SIM_TRACE=$work/$signal.trace
    start_shell "$signal"
    echo "vpp on" >&3
    read -r -t 20 reply <&4 || fail "SIG$signal: no reply to the first command"
    kill -s "$signal" "$pid"
    rc=0
    wait "$pid" || rc=$?
    exec 3>&-
    { echo "$reply"; cat <&4; } >"$work/$signal.replies"
    exec 4<&-
    expect_eq "SIG$signal: exit status" 1 "$rc"
    expect_eq "SIG$signal: the command was answered" 1 "$(grep -c '"ok":true' "$work/$signal.replies")"
    expect_shutdown_at_end "SIG$signal" "$work/$signal.trace"
done

# The reader of the replies has gone (it read one and closed its end): the next reply
# cannot be written, the session ends.
export ZORVA_SIM_TRACE=$work/reader.trace
start_shell reader
echo "vdd on" >&3
read -r -t 20 _ <&4 || fail "reader gone: no reply to the first command"
exec 4<&-
# Bash's printf writes line by line, and the shell may be gone after the first line: a
# refused second write is no failure of the test.
(trap '' PIPE; printf 'status\nstatus\n' >&3) 2>/dev/null || true
rc=0
wait "$pid" || rc=$?
exec 3>&-
expect_eq "reader gone: exit status" 0 "$rc"
expect_shutdown_at_end "reader gone" "$work/reader.trace"

# The programmer unplugged as it answers the first status request: the queue query
# fails, the reply says so, and nothing more is written (no shutdown can reach it).
export ZORVA_SIM_TRACE=$work/unplug.trace ZORVA_SIM_UNPLUG_AFTER=1
rc=0
printf 'vdd on\nstatus\npin D 1\nquit\n' | "$cli" shell >"$work/unplug.replies" 2>/dev/null || rc=$?
unset ZORVA_SIM_UNPLUG_AFTER
expect_eq "unplugged: exit status" 1 "$rc"
expect_eq "unplugged: the replies" '{"ok":false,"error":"Communication error!"}' \
    "$(sed -n '2,$p' "$work/unplug.replies")"
expect_eq "unplugged: the status request is the last write" "24 2C 16 29 80 29 81 29 83" \
    "$(writes_after_bring_up "$work/unplug.trace" | tail -n1)"
finish
