#!/usr/bin/env bash
# zorva-cli setup check: a good file is described (text or JSON) with exit 0, a bad one is
# told line by line with file, line and column and exit 6, and no programmer is touched.
# Usage: setup_check.sh ZORVA_CLI SIM_DIR EXAMPLES_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$1" "$2"
examples=$3
export ZORVA_SIM_TRACE=$work/sim.trace

check() { # expected-status arguments...
    local status=$1
    shift
    rc=0
    "$cli" "$@" >"$work/out" 2>"$work/err" || rc=$?
    expect_eq "zorva-cli $*: exit status" "$status" "$rc"
}

check 0 setup check "$examples/eeprom-5v-i2c.toml"
expect_eq "the text description" "setup \"EEPROM 5V I2C\" ($examples/eeprom-5v-i2c.toml): valid
note:
  Write protect (L) is held low while powered so the part accepts writes.
pins: D (SDA), C (SCL), I, L (WP), P, R, S, T
limits: VDD at most 5500 mV, VPP at most 5000 mV; never driven: none; driven while VPP is on: none
applied to a programmer just brought up:
  VDD 5000 mV
  pin D pull-up
  pin C pull-up
power-up:
  1. pin D pull-up
  2. pin C pull-up
  3. VDD on at 5000 mV
  4. wait 10 ms
  5. pin L driven to 0
power-down:
  1. everything released and off" "$(cat "$work/out")"
expect_eq "nothing on standard error" "" "$(cat "$work/err")"

check 0 setup check "$examples/mcu-3v3-icsp.toml" --json
python3 - "$work/out" <<'PY' || fail "the JSON description"
import json, sys
lines = open(sys.argv[1]).read().splitlines()
assert len(lines) == 1, lines
reply = json.loads(lines[0])
assert reply["ok"] is True
setup = reply["setup"]
assert setup["name"] == "MCU 3V3 ICSP"
assert setup["pin_names"] == {"C": "PGC", "I": "PGD", "P": "MCLR/VPP", "T": "OSC1"}
assert setup["limits"] == {"vdd_max_mv": 3600, "vpp_max_mv": 13000,
                           "never_driven": ["T"], "driven_with_vpp": ["C", "I"]}, setup["limits"]
assert setup["settings"]["vpp"] == {"on": False, "mv": 9000}
assert setup["power_up"] == ["VDD on at 3300 mV", "wait 20 ms", "pin C driven to 0",
                             "pin I driven to 0", "VPP on at 9000 mV"], setup["power_up"]
assert reply["apply"] == ["LED yellow", "VDD 3300 mV", "VPP 9000 mV", "pin C pull-down",
                          "pin I pull-down"], reply["apply"]
PY

# Bad files: every fault on standard error, nothing on standard output, status 6.
printf 'name = "x"\n[vdd]\nmv = 3300\nvolts = 3\n[pins]\nQ = "clock"\n' >"$work/bad.toml"
check 6 setup check "$work/bad.toml"
expect_eq "a bad file: its faults" \
    "zorva-cli: $work/bad.toml:4:1: unknown key 'volts' in [vdd] (keys: mv, on)
zorva-cli: $work/bad.toml:6:1: no pin 'Q' (pins: D C I L P R S T)" "$(cat "$work/err")"
expect_eq "a bad file: nothing described" "" "$(cat "$work/out")"

check 6 setup check "$work/bad.toml" --json
expect_eq "a bad file in JSON" \
    "{\"ok\":false,\"file\":\"$work/bad.toml\",\"errors\":[\"$work/bad.toml:4:1: unknown key 'volts' in [vdd] (keys: mv, on)\",\"$work/bad.toml:6:1: no pin 'Q' (pins: D C I L P R S T)\"]}" \
    "$(cat "$work/out")"

printf 'name = "x"\n[limits]\nvdd_max_mv = 3600\n[power]\nup = [{ supply = "VDD", on = true, mv = 5000 }]\n' \
    >"$work/step.toml"
check 6 setup check "$work/step.toml"
expect_eq "a step above the file's own limit" \
    "zorva-cli: $work/step.toml:5:7: power-up step 1 (VDD on at 5000 mV): VDD 5000 mV is above the setup \"x\" limit of 3600 mV" \
    "$(cat "$work/err")"

check 6 setup check "$work/missing.toml"
expect_eq "a missing file" "zorva-cli: $work/missing.toml: No such file or directory" "$(cat "$work/err")"

check 2 setup check
expect_eq "no file" "zorva-cli: setup check needs a file: zorva-cli setup check FILE" \
    "$(head -n1 "$work/err")"

# Checking a file never opens a programmer: the simulator saw no call at all.
[[ ! -s $work/sim.trace ]] || fail "setup check called the bridge library: $(head -n3 "$work/sim.trace")"

finish
