#!/usr/bin/env bash
# zorva-cli monitor against the simulator: the CSV header and rows as the record module
# writes them (with '.' under a decimal-comma locale), the JSON lines and the table; a
# fault report answered as the window answers it; the shutdown at the end of the
# duration and at Ctrl-C. How many rows a duration holds depends on the machine, so
# only their form is checked.
# Usage: monitor.sh ZORVA_CLI SIM_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$@"

shutdown_bytes=$'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90'
row_re='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2},A6041234,1,0,0,0,0,0,0,0,0,3\.300,12\.000,2\.00,$'

export ZORVA_SIM_TRACE=$work/csv.trace ZORVA_SIM_INPUTS=1ZZZZZZZ
rc=0
LC_ALL=de_DE.UTF-8 "$cli" monitor --vdd 3300 --vpp 12000 --interval 50 --duration 0.3 --format csv \
    >"$work/csv" 2>"$work/csv.err" || rc=$?
unset ZORVA_SIM_INPUTS
expect_eq "csv: exit status" 0 "$rc"
expect_eq "csv: the header" "time,serial,D,C,I,L,P,R,S,T,button,vdd_v,vpp_v,cvpp_ma,fault" \
    "$(head -n1 "$work/csv")"
rows=$(($(wc -l <"$work/csv") - 1))
((rows >= 1)) || fail "csv: no reading"
expect_eq "csv: every row reads D high, 3.3 V, 12 V and 2 mA" "$rows" \
    "$(grep -cE "$row_re" "$work/csv" || true)"
expect_eq "csv: the supplies went on as asked, VPP with P released" \
    $'13 91 EC\n12 8F F2\n21 80 80 87 94\n13 B1 E9\n12 8F F2\n21 80 80 99 94' \
    "$(writes_after_bring_up "$work/csv.trace" | head -n6)"
expect_eq "csv: one status request a row" "$rows" \
    "$(writes_after_bring_up "$work/csv.trace" | grep -c '^24 2C 16 29 80 29 81 29 83$')"
expect_eq "csv: the shutdown at the end" "$shutdown_bytes" "$(writes_after_bring_up "$work/csv.trace" | tail -n3)"

rc=0
"$cli" monitor --duration 0.1 --format jsonl >"$work/jsonl" || rc=$?
expect_eq "jsonl: exit status" 0 "$rc"
python3 - "$work/jsonl" <<'CHECK' || fail "jsonl: the objects"
import json, sys
lines = open(sys.argv[1]).read().splitlines()
assert lines, "no reading"
for line in lines:
    r = json.loads(line)
    assert list(r) == ["time", "serial", "pins", "button", "vdd_v", "vpp_v", "cvpp_ma", "fault",
                       "fault_code"], list(r)
    assert r["pins"] == {p: 0 for p in "DCILPRST"} and r["vdd_v"] == 0.0 and r["fault"] is None, r
CHECK

rc=0
"$cli" monitor --duration 0.1 >"$work/table" || rc=$?
expect_eq "table: exit status" 0 "$rc"
expect_eq "table: the heading" \
    "time                           serial    DCILPRST  button    VDD V   VPP V  CVPP mA  fault" \
    "$(head -n1 "$work/table")"
grep -qE '^[0-9T:.+-]{29}  A6041234  00000000  -         0\.000   0\.000     0\.00$' "$work/table" ||
    fail "table: a row"

# An overcurrent while VPP is on: the row names it, VPP goes off, then VDD, then the
# report is cleared.
export ZORVA_SIM_TRACE=$work/fault.trace ZORVA_SIM_FAULT=0x84 ZORVA_SIM_FAULT_AFTER=1
rc=0
"$cli" monitor --vdd 3300 --vpp 5000 --interval 20 --duration 0.2 --format csv >"$work/fault" || rc=$?
unset ZORVA_SIM_FAULT ZORVA_SIM_FAULT_AFTER
expect_eq "fault: exit status" 0 "$rc"
grep -qE ',A6041234,,,,,,,,,,,,,VPP overcurrent$' "$work/fault" || fail "fault: the row names it"
expect_eq "fault: VPP off, VDD off, cleared after the second request" \
    $'24 2C 16 29 80 29 81 29 83\n21 80 80 89 94\n21 80 80 83 94\n21 80 80 81 92' \
    "$(writes_after_bring_up "$work/fault.trace" | sed -n '8,11p')"

# Ctrl-C ends a monitor that has no duration, with the shutdown: sent once its header
# and first row have been read from its pipe.
export ZORVA_SIM_TRACE=$work/int.trace
mkfifo "$work/int.out"
"$cli" monitor --vdd 3300 --format csv >"$work/int.out" 2>/dev/null &
pid=$!
exec 4<"$work/int.out"
read -r -t 20 header <&4 && read -r -t 20 row <&4 || fail "Ctrl-C: no reading before the signal"
kill -s INT "$pid"
rc=0
wait "$pid" || rc=$?
{ echo "$header"; echo "$row"; cat <&4; } >"$work/int"
exec 4<&-
expect_eq "Ctrl-C: exit status" 0 "$rc"
expect_eq "Ctrl-C: every line whole" "" "$(tail -c1 "$work/int" | tr -d '\n')"
expect_eq "Ctrl-C: the shutdown at the end" "$shutdown_bytes" "$(writes_after_bring_up "$work/int.trace" | tail -n3)"
expect_eq "Ctrl-C: then the handle is closed" "FT_Close" "$(tail -n1 "$work/int.trace" | cut -d' ' -f1)"
finish
