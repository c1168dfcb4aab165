#!/usr/bin/env bash
# PyVISA against zorva-cli serve on the simulator: the tests of test_scpi_pyvisa.py and the
# documented fixture and example test (docs/scpi/), then the server's end by SIGTERM with
# the shutdown as the last writes.
# Usage: scpi_pytest.sh ZORVA_CLI SIM_DIR DOCS_SCPI_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$1" "$2"
docs=$3
export ZORVA_SIM_TRACE=$work/trace

start_server "$cli" serve --listen 127.0.0.1:0
[[ -n $address ]] || { fail "the server listens: $(cat "$work/err")"; finish; }
export ZORVA_SCPI_RESOURCE="TCPIP::${address%:*}::${address#*:}::SOCKET"

rc=0
/usr/bin/python3 -m pytest -q -p no:cacheprovider --rootdir "$work" \
    "$(dirname "$0")/test_scpi_pyvisa.py" "$docs" || rc=$?
expect_eq "the PyVISA tests" 0 "$rc"

kill -TERM "$server"
rc=0
wait "$server" || rc=$?
expect_eq "SIGTERM ends the server cleanly, with 0" 0 "$rc"
expect_eq "the shutdown is the last thing written" \
    $'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90' "$(writes_after_bring_up "$work/trace" | tail -n3)"
finish
