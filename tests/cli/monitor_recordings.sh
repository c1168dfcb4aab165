#!/usr/bin/env bash
# zorva-cli monitor --format sr|vcd --output FILE against the simulator, judged by
# Debian's sigrok-cli: the channels and samplerate it shows, the values it reads against
# what the file holds, the events beside them, and a file cut off by SIGKILL while it was
# being written, which still opens up to its last whole sample.
# Usage: monitor_recordings.sh ZORVA_CLI SIM_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$@"
checks=$(dirname "$0")/recording_checks.py

# D reads 1, every other pin 0; 3.3 V, 12 V and 2 mA.
export ZORVA_SIM_INPUTS=1ZZZZZZZ

rc=0
"$cli" monitor --vdd 3300 --vpp 12000 --interval 50 --duration 0.5 --format vcd \
    --output "$work/m.vcd" >"$work/vcd.out" 2>&1 || rc=$?
expect_eq "vcd: exit status" 0 "$rc"
expect_eq "vcd: nothing on standard output" "" "$(cat "$work/vcd.out")"
python3 "$checks" vcd "$work/m.vcd" whole || fail "vcd: sigrok-cli reads what the file holds"

rc=0
"$cli" monitor --vdd 3300 --vpp 12000 --interval 50 --duration 0.5 --format sr \
    --output "$work/m.sr" >"$work/sr.out" 2>&1 || rc=$?
expect_eq "sr: exit status" 0 "$rc"
expect_eq "sr: nothing on standard output" "" "$(cat "$work/sr.out")"
python3 "$checks" sr "$work/m.sr" whole || fail "sr: sigrok-cli reads what the archive holds"

# Killed while it writes: no shutdown, no last checkpoint. The .sr file holds the
# archive of its last checkpoint (every 0.2 s here), the VCD every sample written.
for format in sr vcd; do
    "$cli" monitor --vdd 3300 --vpp 12000 --interval 20 --checkpoint 0.2 --format $format \
        --output "$work/cut.$format" >/dev/null 2>&1 &
    pid=$!
    python3 "$checks" wait "$work/cut.$format" $format 20 ||
        fail "$format cut off: no samples written within 20 s"
    kill -s KILL "$pid"
    wait "$pid" 2>/dev/null || true
    python3 "$checks" $format "$work/cut.$format" cut || fail "$format cut off: sigrok-cli opens it"
done
finish
