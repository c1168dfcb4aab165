#!/usr/bin/env bash
# The package's systemd unit for zorva-cli serve: systemd's own checker finds nothing
# wrong with it, and its command line, as systemd would expand it for one serial, serves
# that programmer of the simulator and ends cleanly at the SIGTERM of a stop.
# Usage: scpi_service.sh ZORVA_CLI SIM_DIR UNIT_FILE
source "$(dirname "$0")/cli_test_lib.sh" "$1" "$2"
unit=$3
export ZORVA_SIM_TRACE=$work/trace

# An instance's unit as systemd reads it, with the binary where the build put it.
sed "s|/usr/bin/zorva-cli|$cli|" "$unit" >"$work/zorva-cli-serve@A6041234.service"
rc=0
systemd-analyze verify "$work/zorva-cli-serve@A6041234.service" >"$work/verify" 2>&1 || rc=$?
expect_eq "systemd-analyze verify: status" 0 "$rc"
expect_eq "systemd-analyze verify: nothing to say" "" "$(cat "$work/verify")"

exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
arguments=$(sed -n 's/^Environment="ZORVA_SERVE_ARGS=\(.*\)"$/\1/p' "$unit")
expect_eq "the unit's command" '/usr/bin/zorva-cli --serial %i serve $ZORVA_SERVE_ARGS' "$exec_start"
expect_eq "the unit's default address" "--listen 127.0.0.1:5025" "$arguments"
# As systemd expands it (%i the instance, the variable split at spaces), on a free port.
read -ra command <<<"${exec_start//%i/A6041234}"
command=("${command[@]/#\/usr\/bin\/zorva-cli/$cli}")
read -ra expanded <<<"${arguments/:5025/:0}"
run=()
for word in "${command[@]}"; do
    if [[ $word == '$ZORVA_SERVE_ARGS' ]]; then run+=("${expanded[@]}"); else run+=("$word"); fi
done
start_server "${run[@]}"
grep -q '^listening on 127\.0\.0\.1:[0-9]\+$' "$work/out" ||
    fail "the unit's command serves: $(cat "$work/out" "$work/err")"
kill -TERM "$server"
rc=0
wait "$server" || rc=$?
expect_eq "a stop is a clean end (not restarted)" 0 "$rc"
grep -q '^FT_Open' "$work/trace" || fail "the unit's command opened the programmer"
finish
