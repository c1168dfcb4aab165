#!/usr/bin/env bash
# The Python example of docs/automation.md, taken from the document as it stands and run
# against the simulator: it must work as printed.
# Usage: python_example.sh ZORVA_CLI SIM_DIR DOCUMENT
source "$(dirname "$0")/cli_test_lib.sh" "$1" "$2"
document=$3

sed -n '/^```python$/,/^```$/p' "$document" | sed '1d;$d' >"$work/example.py"
lines=$(wc -l <"$work/example.py")
((lines >= 10 && lines <= 30)) || fail "the document holds one example of about 20 lines (found $lines)"

export ZORVA_SIM_TRACE=$work/trace
rc=0
ZORVA_CLI=$cli python3 "$work/example.py" >"$work/out" 2>"$work/err" || rc=$?
expect_eq "the example's exit status" 0 "$rc"
expect_eq "what the example prints" "VDD 3.300 V, pin C reads 0" "$(cat "$work/out")"
expect_eq "its shell ended with the shutdown sequence" \
    $'20 80 90 A0 F0\n21 80 80 8B 94\n21 80 80 81 90' "$(writes_after_bring_up "$work/trace" | tail -n3)"

# The same script against a shorted board: C follows D, and the script says so.
rc=0
ZORVA_SIM_SHORT=D-C ZORVA_CLI=$cli python3 "$work/example.py" >"$work/out" 2>/dev/null || rc=$?
expect_eq "shorted: what the example prints" "VDD 3.300 V, pin C reads 1" "$(cat "$work/out")"
finish
