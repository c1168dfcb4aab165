"""zorva-cli serve and monitor ended by Ctrl-C, as at an operator's console: serve driven
through PyVISA (its replies and each command's bytes in the simulator's trace), monitor
with VDD on; each then ends with status 0, the shutdown (pins released, supplies off, the
reset) as its last writes, and the programmer closed.

How Ctrl-C is pressed is the caller's: "SIGINT" sends the signal; "end of input" closes
the input of a ZORVA_CLI that presses Ctrl-C in its console once its input ends.

Usage: ctrl_c_ends.py ZORVA_CLI SIM_DIR HOW
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

import pyvisa

from cli_checks import check, environment, finish, writes_after_bring_up
from scpi_server_lib import DEADLINE_S, Server

CLI, SIM_DIR, HOW = sys.argv[1:4]
SHUTDOWN = ["20 80 90 A0 F0", "21 80 80 8B 94", "21 80 80 81 90"]


def compare(name, expected, actual):
    if expected != actual:
        check(False, name)
        print("  expected:\n    " + "\n    ".join(expected), file=sys.stderr)
        print("  actual:\n    " + "\n    ".join(actual), file=sys.stderr)


def press_ctrl_c(process):
    if HOW == "end of input":
        process.stdin.close()
    else:
        process.send_signal(signal.SIGINT)
    return process.wait(DEADLINE_S)


def last_call(trace):
    with open(trace) as f:
        return f.read().splitlines()[-1].split(" ")[0]


# Each command and the bytes it writes: the shell's for the same settings.
COMMANDS = [
    ("SOUR:VDD 3.3", ["13 91 EC", "12 8F F2"]),
    ("OUTP:VDD ON", ["13 91 EC", "12 8F F2", "21 80 80 87 94"]),
    ("PIN:PULL D,UP", ["15", "82"]),
]


def serve(work):
    server = Server(CLI, SIM_DIR, work, "serve", input_pipe=HOW == "end of input")
    manager = pyvisa.ResourceManager("@py")
    instrument = manager.open_resource("TCPIP::%s::%d::SOCKET" % (server.host, server.port),
                                       read_termination="\n", write_termination="\n",
                                       timeout=DEADLINE_S * 1000)
    reply = instrument.query("*IDN?")
    check(re.fullmatch(r"ZORVA,ZORVA programmer,A6041234,[0-9][^,]*", reply) is not None,
          "*IDN?: " + reply)
    server.news()
    for command, writes in COMMANDS:
        check(instrument.query(command + ";*OPC?") == "1", command + " is done")
        compare(command + ": the writes", writes, server.news()[1])
    compare("the settings read back", ["1;UP"], [instrument.query("OUTP:VDD?;:PIN:PULL? D")])
    compare("no error", ['0,"No error"'], [instrument.query("SYST:ERR?")])
    compare("queries write nothing", [], server.news()[1])
    check(server.stop(HOW) == 0, "serve: Ctrl-C (%s) ends it cleanly, with 0" % HOW)
    compare("serve: the shutdown, last", SHUTDOWN, server.news()[1])
    check(last_call(server.trace) == "FT_Close", "serve: then the programmer is closed")
    instrument.close()
    manager.close()


def monitor(work):
    trace = os.path.join(work, "monitor-trace")
    process = subprocess.Popen([CLI, "monitor", "--vdd", "3300", "--format", "csv"],
                               stdin=subprocess.PIPE if HOW == "end of input" else None,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=environment(SIM_DIR, trace), text=True)
    header, row = process.stdout.readline(), process.stdout.readline()
    check(header.startswith("time,serial,") and ",A6041234," in row,
          "monitor: a reading before Ctrl-C: %r %r" % (header, row))
    check(press_ctrl_c(process) == 0, "monitor: Ctrl-C (%s) ends it cleanly, with 0" % HOW)
    writes = writes_after_bring_up(trace)
    compare("monitor: VDD went on", ["13 91 EC", "12 8F F2", "21 80 80 87 94"], writes[:3])
    compare("monitor: the shutdown, last", SHUTDOWN, writes[-3:])
    check(last_call(trace) == "FT_Close", "monitor: then the programmer is closed")


with tempfile.TemporaryDirectory() as work:
    serve(work)
    monitor(work)
finish()
