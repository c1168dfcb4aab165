"""zorva-cli shell and the event log it shares with the window: each command's lines in
events.log, in the order they went out, beside the bytes the programmer received for that
command, and the shutdown's lines saying who ended the session.

A session is driven one command at a time: after each reply, the lines the log gained
and the writes the simulator's trace gained belong to that command. The in-process bench
tests prove the order of events and writes within one command; this test proves that
zorva-cli logs exactly those events, with the serial, to the window's file.

Usage: shell_events.py ZORVA_CLI SIM_DIR
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

from cli_checks import LOG_LINE, check, finish, environment, writes_after_bring_up

CLI, SIM_DIR = sys.argv[1:3]
DEADLINE_S = 20


class Session:
    """One zorva-cli shell on the simulator, its event log and its trace in work."""

    def __init__(self, work, name):
        folder = os.path.join(work, name)
        os.makedirs(folder)
        self.trace = os.path.join(folder, "trace")
        env = environment(SIM_DIR, self.trace)
        env.update(XDG_DATA_HOME=os.path.join(work, "data"), HOME=work)
        self.log = os.path.join(env["XDG_STATE_HOME"], "zorva-tester", "events.log")
        self.lines_seen = 0
        self.writes_seen = 0
        self.process = subprocess.Popen([CLI, "shell"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        env=env, text=True)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def log_lines(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def writes(self):
        return writes_after_bring_up(self.trace)

    def news(self, heading):
        """The lines and writes since the last call, under heading."""
        lines = self.log_lines()[self.lines_seen:]
        writes = self.writes()[self.writes_seen:]
        self.lines_seen += len(lines)
        self.writes_seen += len(writes)
        shown = [heading]
        for line in lines:
            match = LOG_LINE.match(line)
            check(match is not None, "a line of the log as the window writes it: %r" % line)
            if match:
                check(match.group(1) == "A6041234", "the serial on every line: %r" % line)
                shown.append("  " + match.group(2))
        shown += ["  | " + write for write in writes]
        return shown

    def end(self, how):
        """Ends the session (quit, end of input or a signal) and tells what followed."""
        if how == "quit":
            self.send("quit")
        elif how == "end of input":
            self.process.stdin.close()
        else:
            self.process.send_signal(getattr(signal, how))
        self.process.wait(DEADLINE_S)
        return self.news("(" + how + ")")


def compare(name, expected, actual):
    if expected != actual:
        check(False, name)
        print("  expected:\n    " + "\n    ".join(expected), file=sys.stderr)
        print("  actual:\n    " + "\n    ".join(actual), file=sys.stderr)


# The interlock both ways, the LED, a reading (not a line of the log) and the end by
# quit: every setting's line comes with the bytes that carried it.
SESSION = ["vdd 3300", "vdd on", "pull D up", "vpp 12000", "pin P 1", "vpp on", "pull P down",
           "led red", "status"]
EXPECTED_SESSION = """
(open)
  connected: A6041234 via D2XX (libftd2xx.so), FPGA image built in, SIZE bytes, CRC-32 CRC
> vdd 3300
  VDD 3300 mV
  | 13 91 EC
  | 12 8F F2
> vdd on
  VDD on at 3300 mV
  | 13 91 EC
  | 12 8F F2
  | 21 80 80 87 94
> pull D up
  pin D pull-up
  | 15
  | 82
> vpp 12000
  VPP 12000 mV
  | 13 B1 E9
  | 12 8F F2
> pin P 1
  pin P driven to 1
  | 20
  | E3
> vpp on
  pin P not driven (Z): VPP on at 12000 mV
  VPP on at 12000 mV
  | 20
  | E0
  | 13 B1 E9
  | 12 8F F2
  | 21 80 80 99 94
> pull P down
  VPP switched off: pin P pull-down
  pin P pull-down
  | 21 80 80 89 94
  | 21 80 80 89 94
  | 12 8F F2
  | 15
  | A1
> led red
  LED red
  | 21 84 8A 83 91
> status
  | 24 2C 16 29 80 29 81 29 83
(quit)
  VDD switched off: zorva-cli shell: quit
  LED none: zorva-cli shell: quit
  pin D no pull: zorva-cli shell: quit
  pin P no pull: zorva-cli shell: quit
  programmer reset: zorva-cli shell: quit
  connection closed: zorva-cli shell: quit
  | 20 80 90 A0 F0
  | 21 80 80 8B 94
  | 21 80 80 81 90
""".strip().splitlines()

# However the session ends, the shutdown's lines name the shell and the reason.
ENDINGS = [
    ("end of input", "zorva-cli shell: end of input"),
    ("SIGTERM", "zorva-cli shell: SIGTERM"),
    ("SIGINT", "zorva-cli shell: SIGINT"),
]


def connected_line(lines):
    """The connection's line with the image's size and CRC as placeholders."""
    return [re.sub(r"built in, \d+ bytes, CRC-32 [0-9A-F]{8}$", "built in, SIZE bytes, CRC-32 CRC",
                   line) for line in lines]


with tempfile.TemporaryDirectory() as work:
    session = Session(work, "session")
    # The window's lines already in the file stay: the program appends.
    os.makedirs(os.path.dirname(session.log))
    window_line = "2026-12-15T14:02:03.123+01:00  no programmer  connection closed: window closed"
    with open(session.log, "w") as f:
        f.write(window_line + "\n")
    session.lines_seen = 1
    actual = []
    reply = session.send("help")  # the shell is up once it answers
    check('"ok":true' in reply, "help answered: " + reply)
    actual += connected_line(session.news("(open)"))
    for command in SESSION:
        reply = session.send(command)
        check('"ok":true' in reply, command + " answered: " + reply)
        actual += session.news("> " + command)
    actual += session.end("quit")
    compare("the session's lines and writes", EXPECTED_SESSION, actual)
    check(session.log_lines()[0] == window_line, "the lines already in the log are kept")
    check(os.path.exists(session.log + ".lock"), "the log's lock file, as the window's")

    for how, why in ENDINGS:
        ending = Session(work, how.replace(" ", "-"))
        reply = ending.send("vdd on")
        check('"ok":true' in reply, how + ": vdd on answered: " + reply)
        ending.news("")
        compare(how + ": the shutdown's lines and writes", [
            "(" + how + ")",
            "  VDD switched off: " + why,
            "  programmer reset: " + why,
            "  connection closed: " + why,
            "  | 20 80 90 A0 F0",
            "  | 21 80 80 8B 94",
            "  | 21 80 80 81 90",
        ], ending.end(how))

finish()
