#!/usr/bin/env bash
# zorva-cli selftest against the simulator: a healthy programmer passes, each board fault
# set through the simulator's environment fails with exit status 1 and exactly the
# checks that should find it; no --yes is a usage error that touches nothing; SIGTERM
# cancels the test and still switches everything off.
# Usage: selftest_faults.sh ZORVA_CLI SIM_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$@"

# The names of the failed checks in a JSON report, comma-separated.
failed_checks() {
    python3 -c 'import json, sys
report = json.load(open(sys.argv[1]))
print(",".join(c["name"] for c in report["checks"] if c["verdict"] == "fail"))' "$1"
}

export ZORVA_SIM_TRACE=$work/healthy.trace
rc=0
"$cli" selftest --yes --report "$work/healthy.json" >"$work/healthy.table" 2>"$work/healthy.stderr" || rc=$?
expect_eq "healthy: exit status" 0 "$rc"
expect_eq "healthy: the table's verdict" "self-test PASSED" "$(tail -n1 "$work/healthy.table")"
expect_eq "healthy: no check failed" "" "$(failed_checks "$work/healthy.json")"
expect_eq "healthy: progress on standard error" "zorva-cli: selftest 1/22: bring-up: the programmer answers and its calibration converts" \
    "$(head -n1 "$work/healthy.stderr")"
python3 - "$work/healthy.json" <<'CHECK' || fail "healthy: the report's schema"
import json, re, sys
r = json.load(open(sys.argv[1]))
assert list(r) == ["tester_version", "backend", "programmer_serial", "fpga_image_crc32",
                   "fpga_image_source", "time", "passed", "cancelled", "stopped", "checks"], list(r)
assert re.fullmatch(r"\d+\.\d+\.\d+", r["tester_version"]), r["tester_version"]
assert r["backend"] == "D2XX (libftd2xx.so)" and r["programmer_serial"] == "A6041234", r
assert re.fullmatch(r"[0-9A-F]{8}", r["fpga_image_crc32"]) and r["fpga_image_source"] == "built in"
assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d", r["time"]), r["time"]
assert r["passed"] is True and r["cancelled"] is False and r["stopped"] is None
assert len(r["checks"]) == 43
for c in r["checks"]:
    assert list(c) == ["name", "unit", "measured", "low", "high", "verdict"], c
    assert c["verdict"] == "pass", c
    assert (c["low"] is None or c["measured"] >= c["low"]) and c["measured"] <= c["high"], c
CHECK

run_fault() { # name variable=value... -- expected failed checks
    local name=$1 expected=$2
    shift 2
    rc=0
    env "$@" "$cli" selftest --yes --json >"$work/fault.json" 2>/dev/null || rc=$?
    expect_eq "$name: exit status" 1 "$rc"
    expect_eq "$name: failed checks" "$expected" "$(failed_checks "$work/fault.json")"
}
unset ZORVA_SIM_TRACE
run_fault "D stuck at 0" "pull-up D" ZORVA_SIM_STUCK=D0
run_fault "T stuck at 1" "pull-down T" ZORVA_SIM_STUCK=t1
run_fault "D shorted to C" "drive D,drive C" ZORVA_SIM_SHORT=D-C
run_fault "VDD gain" "vdd 1800 mV,vdd 2500 mV,vdd 3300 mV,vdd 5000 mV,vdd 5500 mV" ZORVA_SIM_VDD_GAIN=1.1
run_fault "VDD offset" "vdd 1800 mV,vdd 2500 mV" ZORVA_SIM_VDD_OFFSET_MV=-120
run_fault "VPP gain: above 8.7 V, where 4 % outgrows the tolerance" \
    "vpp 9000 mV,vpp 12000 mV,vpp 15000 mV,vpp 20000 mV" ZORVA_SIM_VPP_GAIN=0.96
run_fault "VPP offset" "vpp 5000 mV,vpp 9000 mV,vpp 12000 mV,vpp 15000 mV,vpp 20000 mV" \
    ZORVA_SIM_VPP_OFFSET_MV=800
run_fault "VPP load" \
    "cvpp at vpp 5000 mV,cvpp at vpp 9000 mV,cvpp at vpp 12000 mV,cvpp at vpp 15000 mV,cvpp at vpp 20000 mV" \
    ZORVA_SIM_VPP_LOAD_MA=15
run_fault "a fault report" "no fault reported" ZORVA_SIM_FAULT=0xA0 ZORVA_SIM_FAULT_AFTER=3
run_fault "an overcurrent report" "no fault reported" ZORVA_SIM_FAULT=0x84 ZORVA_SIM_FAULT_AFTER=3
expect_eq "an overcurrent report: why it stopped" "VPP overcurrent: the supplies were switched off" \
    "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["stopped"])' "$work/fault.json")"

# No --yes: a usage error naming the reason, and the programmer is not even opened.
export ZORVA_SIM_TRACE=$work/unconfirmed.trace
rc=0
"$cli" selftest >/dev/null 2>"$work/unconfirmed.stderr" || rc=$?
expect_eq "no --yes: exit status" 2 "$rc"
grep -qF "Make sure that NOTHING is connected to the programmer's target socket. Confirm with --yes." \
    "$work/unconfirmed.stderr" ||
    fail "no --yes: the reason is given"
[[ ! -s $work/unconfirmed.trace ]] || fail "no --yes: the simulator was called"

# SIGTERM in the middle, sent once the third step's progress line has been read from its
# pipe: cancelled, nothing but the shutdown after it, the handle closed.
export ZORVA_SIM_TRACE=$work/cancel.trace
mkfifo "$work/cancel.progress"
"$cli" selftest --yes >"$work/cancel.table" 2>"$work/cancel.progress" &
pid=$!
exec 4<"$work/cancel.progress"
while read -r -t 20 line <&4 && [[ $line != *"selftest 3/"* ]]; do :; done
[[ ${line:-} == *"selftest 3/"* ]] || fail "SIGTERM: the third step never began"
kill -s TERM "$pid"
rc=0
wait "$pid" || rc=$?
cat <&4 >"$work/cancel.stderr"
exec 4<&-
expect_eq "SIGTERM: exit status" 1 "$rc"
expect_eq "SIGTERM: the table says why" "stopped: cancelled" "$(tail -n2 "$work/cancel.table" | head -n1)"
expect_eq "SIGTERM: the shutdown sequence ends the writes" \
    $'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90' \
    "$(writes_after_bring_up "$work/cancel.trace" | tail -n3)"
expect_eq "SIGTERM: then the handle is closed" "FT_Close" "$(tail -n1 "$work/cancel.trace" | cut -d' ' -f1)"
finish
