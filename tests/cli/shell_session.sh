#!/usr/bin/env bash
# zorva-cli shell through a whole bench sequence against the simulator: every reply,
# then every byte the programmer received, write by write, including the interlock's
# repeats and the shutdown at quit. Bad lines get an error and write nothing.
# Usage: shell_session.sh ZORVA_CLI SIM_DIR
source "$(dirname "$0")/cli_test_lib.sh" "$@"

export ZORVA_SIM_TRACE=$work/trace
cat >"$work/input" <<'COMMANDS'
# a comment and a blank line get no reply

vdd 3300
vdd on
pull D up
pin C 1
status
vpp 12000
pin P 1
vpp on
pull P down
led red
pin Q 1
vdd 9000
vpp 4999
frobnicate now
pull D sideways
pin D 2
wait forever
selftest
wait 10ms
status
quit
vdd off
COMMANDS
rc=0
"$cli" shell <"$work/input" >"$work/replies" 2>"$work/stderr" || rc=$?
expect_eq "exit status: a command failed" 1 "$rc"

python3 - "$work/replies" <<'CHECK' || fail "the replies"
import json, sys
replies = [json.loads(line) for line in open(sys.argv[1])]
def check(condition, what):
    if not condition:
        print("  reply check failed:", what, file=sys.stderr)
        sys.exit(1)
check(len(replies) == 21, f"one reply per command up to quit, got {len(replies)}")
ok = [r["ok"] for r in replies]
check(ok == [True] * 10 + [False] * 8 + [True] * 3, f"ok flags {ok}")
s = replies[1]["settings"]
check(s["vdd"] == {"on": True, "mv": 3300}, "vdd on at 3300 mV")
reading = replies[4]["reading"]
check(reading["pins"]["D"] == 1 and reading["pins"]["C"] == 1, "D pulled up and C driven read 1")
check(reading["pins"]["I"] == 0, "a floating pin reads 0")
check(abs(reading["vdd_v"] - 3.3) < 0.01 and reading["fault"] is None, "VDD reads 3.3 V")
check(reading["serial"] == "A6041234", "the serial")
s = replies[7]["settings"]
check(s["vpp"] == {"on": True, "mv": 12000}, "VPP on at 12000 mV")
check(s["pins"]["P"] == {"level": "z", "pull": "none"}, "VPP on released P")
s = replies[8]["settings"]
check(s["vpp"]["on"] is False and s["pins"]["P"]["pull"] == "down", "pulling P switched VPP off")
check(replies[9]["settings"]["led"] == "red", "LED red")
errors = [r["error"] for r in replies[10:18]]
expected = [
    "unknown pin 'Q' (pins: D C I L P R S T)",
    "VDD level 9000 mV is outside 1800 to 5500 mV",
    "VPP level 4999 mV is outside 5000 to 20000 mV",
    "unknown command 'frobnicate' (commands: vdd, vpp, pin, pull, led, status, wait, selftest, power, setup, help, quit)",
    "unknown pull 'sideways' (pulls: none down up)",
    "unknown level '2' (levels: z 0 1)",
    "usage: wait N[ms|s], such as wait 100ms, at most 3600 s",
]
check(errors[:7] == expected, f"errors {errors}")
check(errors[7].endswith("NOTHING is connected to the programmer's target socket. Confirm with 'selftest --yes'."),
      "selftest without --yes says why")
check(replies[18] == {"ok": True, "waited_ms": 10}, "wait")
check(abs(replies[19]["reading"]["vpp_v"]) < 0.05, "VPP reads 0 once off")
check(replies[20] == {"ok": True, "bye": True}, "quit")
CHECK

writes_after_bring_up "$work/trace" >"$work/writes"
cat >"$work/expected" <<'WRITES'
13 91 EC
12 8F F2
13 91 EC
12 8F F2
21 80 80 87 94
15
82
20
CC
24 2C 16 29 80 29 81 29 83
13 B1 E9
12 8F F2
20
E3
20
E0
13 B1 E9
12 8F F2
21 80 80 99 94
21 80 80 89 94
21 80 80 89 94
12 8F F2
15
A1
21 84 8A 83 91
24 2C 16 29 80 29 81 29 83
20 80 90 A0 F0
21 80 80 8B 94
21 80 80 81 90
WRITES
if ! diff -u "$work/expected" "$work/writes" >&2; then
    fail "the bytes the programmer received"
fi
expect_eq "the handle is closed after the shutdown" "FT_Close" \
    "$(grep -v '^FT_Write\|^FT_GetQueueStatus\|^FT_Read' "$work/trace" | tail -n1 | cut -d' ' -f1)"

# Input that is not UTF-8: every reply still is, and a script reading the replies as
# text (as the documented Python pattern does) gets each of them.
unset ZORVA_SIM_TRACE
rc=0
printf 'frob\xff\nvdd 33\xc3\npin \xe2\x82 1\nquit\n' | "$cli" shell >"$work/utf8.replies" 2>/dev/null || rc=$?
expect_eq "input that is not UTF-8: exit status" 1 "$rc"
python3 - "$work/utf8.replies" <<'CHECK' || fail "input that is not UTF-8: the replies"
import json, sys
with open(sys.argv[1], encoding="utf-8", errors="strict") as f:
    replies = [json.loads(line) for line in f]
errors = [r.get("error") for r in replies]
assert errors == ["unknown command 'frob\ufffd' (commands: vdd, vpp, pin, pull, led, status, wait, selftest, power, setup, help, quit)",
                  "usage: vdd on|off|LEVEL_MV (a level is whole millivolts, such as 3300)",
                  "unknown pin '\ufffd' (pins: D C I L P R S T)", None], errors
CHECK
finish
