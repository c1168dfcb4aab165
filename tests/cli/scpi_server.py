"""zorva-cli serve against the simulator's trace: each SCPI command writes exactly what the
shell's equivalent command writes (the shell is the proven front end of the same bench),
a refused level writes nothing and queues -222 with the bench's reason, and the controller's
disconnect, its watchdog, its giving control up and the end by a signal release the bench
and switch it off with the lines of the event log saying why.

Usage: scpi_server.py ZORVA_CLI SIM_DIR SETUP_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

from cli_checks import check, environment, finish, writes_after_bring_up
from scpi_server_lib import STATUS_REQUEST, Server

CLI, SIM_DIR, SETUP_DIR = sys.argv[1:4]


def compare(name, expected, actual):
    if expected != actual:
        check(False, name)
        print("  expected:\n    " + "\n    ".join(expected), file=sys.stderr)
        print("  actual:\n    " + "\n    ".join(actual), file=sys.stderr)


def peerless(lines, peer):
    return [line.replace(peer, "PEER") for line in lines]


class Shell:
    """zorva-cli shell on its own simulator: the writes of each command."""

    def __init__(self, work):
        self.trace = os.path.join(work, "shell-trace")
        env = environment(SIM_DIR, self.trace)
        env.update(HOME=work, XDG_DATA_HOME=os.path.join(work, "shell-data"))
        self.process = subprocess.Popen([CLI, "shell"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        env=env, text=True)
        self.seen = 0
        self.run("help")

    def run(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        reply = self.process.stdout.readline()
        check('"ok":true' in reply, "the shell took %r: %s" % (command, reply))
        writes = writes_after_bring_up(self.trace, leave_out=(STATUS_REQUEST,))
        news, self.seen = writes[self.seen:], len(writes)
        return news

    def end(self):
        self.process.stdin.close()
        self.process.wait(20)


# Each SCPI line and the shell command that must write the same bytes, in one session.
SAME_AS_SHELL = [
    ("SOUR:VDD 3.3", "vdd 3300"),
    ("source:vdd:level 3300 mV", "vdd 3300"),
    ("OUTP:VDD ON", "vdd on"),
    ("PIN:PULL D,UP", "pull D up"),
    ("SOUR:VPP 12", "vpp 12000"),
    ("PIN:LEV P,1", "pin P 1"),
    ("OUTP:VPP:STAT 1", "vpp on"),
    ("PIN:PULL P,DOWN", "pull P down"),
    ("LED RED", "led red"),
    ("LED YELL", "led yellow"),
    ("led none", "led none"),
    ("LED yellow", "led yellow"),
    ("PIN:LEV C,0", "pin C 0"),
    ("PIN:LEVEL c,z", "pin C z"),
    ("pin:pull i,none", "pull I none"),
    ("OUTP:VDD OFF", "vdd off"),
    ("SOUR:VDD MIN", "vdd 1800"),
    ("SOUR:VDD MAX", "vdd 5500"),
    ("SOUR:VPP DEF", "vpp 5000"),
    ("SOUR:VPP 2E1", "vpp 20000"),
    ("OUTP:VPP OFF", "vpp off"),
]

# Refused before anything is written: the error each leaves in the queue.
REFUSED = [
    ("SOUR:VDD 9", '-222,"Data out of range;VDD level 9000 mV is outside 1800 to 5500 mV"'),
    ("SOUR:VPP 4999 mV", '-222,"Data out of range;VPP level 4999 mV is outside 5000 to 20000 mV"'),
    ("SOUR:VDD 1E30", '-222,"Data out of range;VDD level 1E30 is outside 1800 to 5500 mV"'),
    ("SOUR:VDD 3.3 A", '-131,"Invalid suffix;\'A\' is not a unit here"'),
    ("SOUR:VDD", '-109,"Missing parameter;SOUR:VDD needs 1"'),
    ("OUTP:VDD MAYBE", '-141,"Illegal character data;\'MAYBE\': ON, OFF, 1 or 0"'),
    ("PIN:LEV X,1", '-141,"Illegal character data;\'X\' is no pin (D, C, I, L, P, R, S, T or ALL)"'),
    ("PIN:LEV D,2", '-141,"Illegal character data;\'2\': Z, 0, 1"'),
    ("LED BLUE", '-141,"Illegal character data;\'BLUE\': NONE, YELLOW, RED"'),
    ("SOUR:VOLT 3", '-113,"Undefined header;SOUR:VOLT"'),
    ("OUTP2:VDD ON", '-114,"Header suffix out of range;OUTP2:VDD"'),
    ("*TST?", '-221,"Settings conflict;the self-test needs a server started with --allow-selftest"'),
    ("SETUP:POW:UP", '-221,"Settings conflict;no setup: the server was started without --setup"'),
]

# Queries after SAME_AS_SHELL and REFUSED: the bench as it stands.
QUERIES = [
    ("SOUR:VDD?", "5.500"),
    ("SOUR:VDD? MIN;VPP? MAX;VPP? DEF", "1.800;20.000;5.000"),
    ("OUTP:VDD?;VPP?", "0;0"),
    ("PIN:LEV? D;LEV? ALL", "Z;Z,Z,Z,Z,1,Z,Z,Z"),
    ("PIN:PULL? ALL;PULL? D", "UP,NONE,NONE,NONE,NONE,NONE,NONE,NONE;UP"),
    ("LED?", "YELLOW"),
    ("WAV?", "0"),
    ("SYST:WDOG?", "30.000"),
    ("SYST:LOCK?", "1"),
    ("SYST:ERR:COUN?", "0"),
    ("*IDN?", None),  # checked by its form below
    ("*CLS;*ESE 32;*ESE?;*STB?", "32;0"),
    ("FOO;*STB?;*ESR?;*STB?", "36;32;4"),
    ("*CLS;*STB?;SYST:ERR?", '0;0,"No error"'),
    ("*OPC;*ESR?;*OPC?;*WAI;SYST:VERS?", "1;1;1999.0"),
]


def same_as_shell(work):
    server = Server(CLI, SIM_DIR, work, "same")
    shell = Shell(work)
    client = server.client()
    check(client.query("*OPC?") == "1", "the server answers")
    server.news()
    for scpi, command in SAME_AS_SHELL:
        check(client.query(scpi + ";*OPC?") == "1", scpi + " is done when *OPC? answers")
        writes = server.news()[1]
        expected = shell.run(command)
        check(len(expected) > 0, command + " writes something")
        compare("%s writes what '%s' writes" % (scpi, command), expected, writes)
    for scpi, error in REFUSED:
        check(client.query(scpi + ";*OPC?") == "1", scpi + " is answered")
        lines, writes = server.news()
        compare(scpi + ": nothing written", [], writes)
        compare(scpi + ": the error", [error], [client.query("SYST:ERR?")])
        check(client.query("SYST:ERR?") == '0,"No error"', scpi + ": one error")
    # All pins at once: one command for each pair, in pair order.
    check(client.query("PIN:LEV ALL,1;*OPC?") == "1", "PIN:LEV ALL,1 is done")
    compare("PIN:LEV ALL,1", ["20", "CF", "20", "DF", "20", "EF", "20", "FF"], server.news()[1])
    check(client.query("PIN:LEV ALL,Z;PULL ALL,NONE;*OPC?") == "1", "all released")
    server.news()
    check(client.query("PIN:LEV P,1;PULL D,UP;*OPC?") == "1", "pin P driven, D pulled up")
    server.news()
    for query, answer in QUERIES:
        reply = client.query(query)
        if answer is None:
            check(re.fullmatch(r"ZORVA,ZORVA programmer,A6041234,[0-9][^,]*", reply or "")
                  is not None, "*IDN?: " + str(reply))
        else:
            compare(query, [answer], [reply])
    compare("queries write nothing", [], server.news()[1])
    # Measurements read the programmer: VDD as set, VPP off, D pulled up and P driven.
    check(client.query("SOUR:VDD 3.3;:OUTP:VDD ON;*OPC?") == "1", "VDD on at 3.3 V")
    compare("measured", ["3.300;0.000;0.000000;1,0,0,0,1,0,0,0;0"],
            [client.query("MEAS:VDD?;VPP?;CURR?;PIN? ALL;BUTT?")])
    shell.end()
    check(server.stop() == 0, "SIGTERM ends the server cleanly, with 0")


RELEASED = ["20 80 90 A0 F0", "21 80 80 8B 94", "21 80 80 81 90"]


def disconnect_and_watchdog(work):
    """The controller's end, three ways: each time released and off, saying why."""
    server = Server(CLI, SIM_DIR, work, "endings", ["--watchdog", "20"])
    # A controller that closes its connection.
    first = server.client()
    check(first.query("SOUR:VDD 3.3;:OUTP:VDD ON;:PIN:PULL D,UP;:LED RED;*OPC?") == "1",
          "the first controller's settings")
    peer = "127.0.0.1:%d" % first.socket.getsockname()[1]
    server.news()
    first.close()
    check(server.wait_for_log("programmer reset"), "the disconnect released the bench")
    why = "zorva-cli serve: PEER closed the connection"
    lines, writes = server.news()
    compare("disconnect: the lines", [
        "pin D no pull: " + why,
        "VDD switched off: " + why,
        "LED none: " + why,
        "programmer reset: " + why,
        "VDD 3000 mV: " + why,
    ], peerless(lines, peer))
    compare("disconnect: the writes", ["15", "80"] + RELEASED, writes)

    # A controller that falls silent past its watchdog; it hears why once it speaks again.
    second = server.client()
    peer = "127.0.0.1:%d" % second.socket.getsockname()[1]
    check(second.query("OUTP:VDD ON;:SYST:WDOG 300 ms;WDOG?") == "0.300", "the watchdog set")
    server.news()
    check(server.wait_for_log("programmer reset"), "the watchdog released the bench")
    why = "zorva-cli serve: watchdog: PEER silent for 300 ms"
    lines, writes = server.news()
    compare("watchdog: the lines", ["VDD switched off: " + why, "programmer reset: " + why],
            peerless(lines, peer))
    compare("watchdog: the writes", RELEASED, writes)
    compare("watchdog: the controller's error", ['204,"Watchdog expired;released and off"'],
            [second.query("SYST:ERR?")])
    check(second.query("SYST:LOCK?") == "0", "no control after the watchdog")

    # Control: another connection may query, not change, until the controller gives up.
    third = server.client()
    check(second.query("OUTP:VDD ON;:SYST:WDOG 20;:SYST:LOCK?") == "1", "control taken back")
    server.news()
    check(third.query("OUTP:VDD?") == "1", "another connection may query")
    check(third.query("OUTP:VDD OFF;:SYST:LOCK;:SYST:UNL;*RST;*OPC?") == "1",
          "another connection's changes answered")
    compare("refused changes write nothing", [], server.news()[1])
    errors = [third.query("SYST:ERR?") for _ in range(4)]
    protected = '-203,"Command protected;the bench is controlled by %s"' % peer
    compare("the others' changes are refused", [protected, protected, protected, '0,"No error"'],
            errors)
    check(second.query("SYST:UNL;*OPC?") == "1", "control given up")
    check(server.wait_for_log("programmer reset"), "giving control up released the bench")
    why = "zorva-cli serve: PEER gave control up"
    lines, writes = server.news()
    compare("unlock: the lines", ["VDD switched off: " + why, "programmer reset: " + why],
            peerless(lines, peer))
    compare("unlock: the writes", RELEASED, writes)
    check(third.query("SYST:LOCK;LOCK?") == "1", "the other connection takes control")
    check(third.query("OUTP:VDD ON;:PIN:PULL C,UP;*OPC?") == "1", "and changes the bench")
    server.news()
    # *RST: everything released and off, as the operator's own request.
    check(third.query("*RST;*OPC?") == "1", "*RST done")
    peer = "127.0.0.1:%d" % third.socket.getsockname()[1]
    why = "zorva-cli serve: *RST from PEER"
    lines, writes = server.news()
    compare("*RST: the lines", ["pin C no pull: " + why, "VDD off: " + why,
                                "programmer reset: " + why],
            peerless(lines, peer))
    compare("*RST: the writes", ["15", "80"] + RELEASED, writes)
    check(third.query("OUTP:VDD ON;*OPC?") == "1", "VDD on again")
    server.news()

    # The end by a signal: the shutdown names it, and nothing more goes out after it.
    check(server.stop() == 0, "SIGTERM ends the server cleanly, with 0")
    lines, writes = server.news()
    compare("SIGTERM: the lines", [
        "VDD switched off: zorva-cli serve: SIGTERM",
        "programmer reset: zorva-cli serve: SIGTERM",
        "connection closed: zorva-cli serve: SIGTERM",
    ], lines)
    compare("SIGTERM: the writes", RELEASED, writes)
    check(third.closed_by_server(), "the clients are closed at the end")


def fault_report(work):
    server = Server(CLI, SIM_DIR, work, "fault",
                    sim={"ZORVA_SIM_FAULT": "0x84", "ZORVA_SIM_FAULT_AFTER": "3"})
    client = server.client()
    check(client.query("OUTP:VDD ON;*OPC?") == "1", "VDD on")
    check(server.wait_for_log("fault report 0x84"), "the server's poll took the fault report")
    check(server.wait_for_log("cleared"), "and answered it")
    error = client.query("SYST:ERR?")
    check(error.startswith('201,"Programmer fault report;fault report 0x84'), "201: " + error)
    compare("the fault", ['132,"VPP overcurrent"'], [client.query("STAT:FAUL?")])
    compare("once", ['0,""'], [client.query("STAT:FAUL?")])
    check(client.query("OUTP:VDD?") == "0", "the bench switched VDD off")
    server.stop()


def setup(work):
    path = os.path.join(SETUP_DIR, "mcu-3v3-icsp.toml")
    server = Server(CLI, SIM_DIR, work, "setup", ["--setup", path])
    client = server.client()
    compare("its name", ['"MCU 3V3 ICSP"'], [client.query("SETUP:NAME?")])
    compare("the highest level is the setup's", ["3.600;13.000"],
            [client.query("SOUR:VDD? MAX;VPP? MAX")])
    server.news()
    check(client.query("SOUR:VDD 5;:PIN:LEV T,1;*OPC?") == "1", "refused settings answered")
    compare("the setup's refusals write nothing", [], server.news()[1])
    compare("the setup's refusals", [
        '-222,"Data out of range;VDD 5000 mV is above the setup ""MCU 3V3 ICSP"" limit of 3600 mV"',
        '-221,"Settings conflict;pin T (OSC1) is never driven in the setup ""MCU 3V3 ICSP"""'],
        [client.query("SYST:ERR?"), client.query("SYST:ERR?")])
    # Applied, the setup makes the changes its check lists, each naming the setup.
    check_run = subprocess.run([CLI, "setup", "check", path, "--json"], capture_output=True,
                               text=True, timeout=20)
    listed = json.loads(check_run.stdout)["apply"]
    check(client.query("SETUP:APPL;*OPC?") == "1", "the setup applied")
    lines, writes = server.news()
    compare("apply: the changes the check lists", listed,
            [line.split(": setup ")[0] for line in lines])
    check(all(line.endswith(': setup "MCU 3V3 ICSP"') for line in lines),
          "apply: each change names the setup")
    check(len(writes) >= len(listed), "apply: written")
    check(client.query("LED?;:PIN:PULL? C") == "YELLOW;DOWN", "apply: the bench as the setup")
    check(client.query("*RST;*OPC?") == "1", "reset")
    server.news()
    check(client.query("SETUP:POW:UP;*OPC?") == "1", "power-up done")
    lines, writes = server.news()
    compare("power-up: the steps", [
        "power-up step 1 of 5: VDD on at 3300 mV",
        "VDD 3300 mV",
        "VDD on at 3300 mV",
        "power-up step 2 of 5: wait 20 ms",
        "power-up step 3 of 5: pin C driven to 0",
        "pin C driven to 0",
        "power-up step 4 of 5: pin I driven to 0",
        "pin I driven to 0",
        "power-up step 5 of 5: VPP on at 9000 mV",
        "VPP 9000 mV",
        "VPP on at 9000 mV",
    ], lines)
    compare("power-up: the writes", [
        "13 91 EC", "12 8F F2", "21 80 80 87 94",  # VDD level, settle, on
        "20", "C8",                                # pin C driven to 0
        "20", "D2",                                # pin I driven to 0
        "13 AD B5", "12 8F F2", "21 80 80 99 94",  # VPP level, settle, on
    ], writes)
    check(client.query("SETUP:POW:DOWN;*OPC?") == "1", "power-down done")
    lines, writes = server.news()
    compare("power-down: the steps", [
        "power-down step 1 of 5: VPP off", "VPP off",
        "power-down step 2 of 5: wait 5 ms",
        "power-down step 3 of 5: pin C not driven (Z)", "pin C not driven (Z)",
        "power-down step 4 of 5: pin I not driven (Z)", "pin I not driven (Z)",
        "power-down step 5 of 5: VDD off", "VDD off",
    ], lines)
    compare("power-down: the writes", ["21 80 80 89 94", "20", "C0", "20", "D0", "21 80 80 83 94"],
            writes)
    check(client.query("OUTP:VDD?;VPP?") == "0;0", "both off after the power-down")
    check(client.query("SYST:ERR?") == '0,"No error"', "no error")
    server.stop()


def waves_and_selftest(work):
    server = Server(CLI, SIM_DIR, work, "waves", ["--allow-selftest"])
    client = server.client()
    check(client.query("PIN:LEV D,1;:WAV ON;*OPC?") == "1", "waves asked for")
    check(client.query("WAV?") == "1", "the waves run")
    check(client.query("*OPC?") == "1", "the server answers while the waves run")
    check(client.query("WAV OFF;*OPC?") == "1", "waves stopped")
    check(client.query("WAV?") == "0", "the waves have stopped")
    lines, writes = server.news()
    compare("waves: the lines", ["pin D driven to 1", "waves started", "waves stopped"],
            [line for line in lines if "pin" in line or "waves" in line])
    check(writes.count("20 8A 9A AA FA") >= 1 and writes.count("20 8F 9F AF FF") >= 1,
          "waves: low and high bursts went out")
    restored = ["20 80 90 A0 F0", "20", "C3", "20", "D0", "20", "E0", "20", "F0"]
    compare("waves: they end released, then each pair back at its level", restored, writes[-9:])
    # A controller that goes while the waves run: the waves end first, then the release.
    check(client.query("WAV ON;*OPC?") == "1", "waves asked for again")
    check(client.query("WAV?") == "1", "the waves run again")
    client.close()
    check(server.wait_for_log("programmer reset"), "the disconnect released the bench")
    lines, writes = server.news()
    first_release = next((i for i, line in enumerate(lines) if "closed the connection" in line), 0)
    check(lines.index("waves stopped") < first_release,
          "waves: stopped before the release: %s" % lines)
    compare("waves then release: the last writes",
            restored + ["20 80 90 A0 F0", "21 80 80 8B 94", "21 80 80 81 90"], writes[-12:])
    # The self-test when the server allows it: passed, on a bench left released.
    tester = server.client()
    compare("*TST?", ["0"], [tester.query("*TST?")])
    compare("no error", ['0,"No error"'], [tester.query("SYST:ERR?")])
    server.stop()


with tempfile.TemporaryDirectory() as work:
    same_as_shell(work)
    disconnect_and_watchdog(work)
    fault_report(work)
    setup(work)
    waves_and_selftest(work)
finish()
