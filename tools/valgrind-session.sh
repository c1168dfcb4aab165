#!/usr/bin/env bash
# Runs the tester under valgrind's memcheck against the programmer simulator; any
# memory error or leak fails the run. Four runs:
#  - the scripted session in-process: bring-up, every control, waves, polls with a
#    fault report, "Reload", shutdown (tests/reliability/SessionMain.cpp), once on the
#    D2XX simulator and once on the libftdi backend over the stand-in libusb;
#  - the real program, polling through a fault report until SIGTERM ends it through
#    its shutdown;
#  - Debian's libftdi1 on the stand-in libusb (tests/sim/usb).
# Needs a build with the tests (tools/build.sh); ZORVA_BUILD_DIR names another one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVA_BUILD_DIR:-$root/build}
session=$build/tests/reliability/reliability_session_main
session_libftdi=$build/tests/reliability/reliability_session_main_libftdi
tester=$build/ui/zorva-tester
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

memcheck=(valgrind --tool=memcheck --error-exitcode=1 --leak-check=full
          --errors-for-leak-kinds=definite,indirect,possible --num-callers=40 --quiet)
export QT_QPA_PLATFORM=offscreen
# Whatever the simulator would read from the caller's environment.
unset $(compgen -e | grep '^ZORVA_SIM_') || true

echo "valgrind: scripted session"
"${memcheck[@]}" "$session"

echo "valgrind: scripted session on libftdi"
"${memcheck[@]}" "$session_libftdi"

echo "valgrind: libftdi on the stand-in libusb"
"${memcheck[@]}" "$build/tests/sim/usb/usb_sim_tests" --gtest_brief=1

echo "valgrind: zorva-tester polling through a fault report"
trace=$work/trace
request='^FT_Write 24 2C 16 29 80 29 81 29 83 -> 0$'
LD_LIBRARY_PATH=$build/sim ZORVA_SIM_TRACE=$trace ZORVA_SIM_FAULT=0x84 ZORVA_SIM_FAULT_AFTER=3 \
    "${memcheck[@]}" "$tester" &
pid=$!
deadline=$((SECONDS + 120))
until [[ $(grep -c "$request" "$trace" 2>/dev/null) -ge 8 ]]; do
    if ((SECONDS >= deadline)) || ! kill -0 "$pid" 2>/dev/null; then
        echo "valgrind: the tester did not come up and poll" >&2
        kill -KILL "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep 1
done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if ((status != 0)); then
    echo "valgrind: the tester ended with status $status" >&2
    exit 1
fi
# The fault report was answered, and the program ended through its shutdown.
grep -q '^FT_Write 21 80 80 81 92 -> 0$' "$trace"
diff <(grep '^FT_Write' "$trace" | tail -n 3) - <<'SHUTDOWN'
FT_Write 20 80 90 A0 F0 -> 0
FT_Write 21 80 80 8B 94 -> 0
FT_Write 21 80 80 81 90 -> 0
SHUTDOWN
echo "valgrind: clean"
