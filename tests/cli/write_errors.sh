#!/usr/bin/env bash
# Output that cannot be written is an error, not a reader that went away: a full disk
# (/dev/full) and a file that may grow no further (a file-size limit, as a disk that
# fills up mid-line) give a message with the system's reason and exit status 5, and a
# file keeps only whole rows. A self-test report that cannot be saved fails the same
# way and leaves the previous report as it was. The shutdown still ends each run.
# Usage: write_errors.sh ZORVA_CLI SIM_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$@"

shutdown_bytes=$'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90'
row_re='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.+-]{18},A6041234,(0,){9}0\.000,0\.000,0\.00,$'

# A disk with no room at all.
for command in monitor shell; do
    export ZORVA_SIM_TRACE=$work/full-$command.trace
    rc=0
    if [[ $command == monitor ]]; then
        "$cli" monitor --interval 1 --duration 10 --format csv >/dev/full 2>"$work/full.err" || rc=$?
    else
        echo help | "$cli" shell >/dev/full 2>"$work/full.err" || rc=$?
    fi
    expect_eq "$command to a full disk: exit status" 5 "$rc"
    expect_eq "$command to a full disk: the reason" \
        "zorva-cli: standard output: No space left on device" "$(cat "$work/full.err")"
    expect_eq "$command to a full disk: the shutdown at the end" "$shutdown_bytes" \
        "$(writes_after_bring_up "$work/full-$command.trace" | tail -n3)"
done
unset ZORVA_SIM_TRACE

# A file that fills up in the middle of a row: 8 KiB and no more (SIGXFSZ ignored, so the
# write fails with EFBIG as it would with ENOSPC). The trace would hit the limit too, so
# none is written here.
rc=0
(
    trap '' XFSZ
    ulimit -f 8
    # The event log starts empty, so that the limit is the output's alone.
    XDG_STATE_HOME=$work/limited-state exec "$cli" monitor --interval 1 --duration 20 --format csv >"$work/limited.csv" 2>"$work/limited.err"
) || rc=$?
expect_eq "monitor into a file that fills up: exit status" 5 "$rc"
expect_eq "monitor into a file that fills up: the reason" \
    "zorva-cli: standard output: File too large" "$(cat "$work/limited.err")"
rows=$(($(wc -l <"$work/limited.csv") - 1))
((rows > 10)) || fail "monitor into a file that fills up: the rows before it filled ($rows)"
expect_eq "monitor into a file that fills up: every row whole" "$rows" \
    "$(grep -cE "$row_re" "$work/limited.csv" || true)"
expect_eq "monitor into a file that fills up: the file ends with a whole line" "" \
    "$(tail -c1 "$work/limited.csv" | tr -d '\n')"

# The self-test report: saved whole, or not at all with the previous one kept.
echo '{"previous":"report"}' >"$work/report.json"
rc=0
(
    trap '' XFSZ
    ulimit -f 2
    exec "$cli" selftest --yes --report "$work/report.json" >/dev/null 2>"$work/report.err"
) || rc=$?
expect_eq "a report that does not fit: exit status" 5 "$rc"
expect_eq "a report that does not fit: the reason" \
    "zorva-cli: cannot write the report to $work/report.json: File too large" \
    "$(grep -v 'selftest [0-9]*/\|the event log file cannot be written' "$work/report.err")"
expect_eq "a report that does not fit: the previous report is kept" '{"previous":"report"}' \
    "$(cat "$work/report.json")"
expect_eq "a report that does not fit: no part of it is left beside" "report.json" \
    "$(cd "$work" && ls -A | grep report | grep -v '\.err$')"
rc=0
"$cli" selftest --yes --report "$work/missing/report.json" >/dev/null 2>"$work/report.err" || rc=$?
expect_eq "a report into a missing folder: exit status" 5 "$rc"
expect_eq "a report into a missing folder: the reason" \
    "zorva-cli: cannot write the report to $work/missing/report.json: No such file or directory" \
    "$(grep -v 'selftest [0-9]*/\|the event log file cannot be written' "$work/report.err")"
rc=0
"$cli" selftest --yes --report "$work/report.json" >/dev/null 2>/dev/null || rc=$?
expect_eq "a report that fits: exit status" 0 "$rc"
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["passed"] is True' "$work/report.json" ||
    fail "a report that fits replaces the previous one"
finish
