"""Shared by the Python tests of zorva-cli: checks that say what went wrong, and the
environment of a run on the simulator (no simulator fault from the caller, the event log
beside the trace)."""
import os
import re
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def finish(summary="all checks passed"):
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        sys.exit(1)
    print(summary)


def environment(library_dir, trace):
    """zorva-cli's environment: the library_dir on the library path, the trace to write, and
    the event log in a folder beside the trace, never the caller's own."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZORVA_SIM_")}
    env.pop("ZORVA_FPGA_IMAGE", None)
    env.update(LD_LIBRARY_PATH=library_dir, ZORVA_SIM_TRACE=trace, LC_ALL="C",
               XDG_STATE_HOME=os.path.join(os.path.dirname(trace), "state"))
    return env


# A line of the event log: its time, the serial, the text.
LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d  (\S+)  (.*)$")
BRING_UP_WRITE = re.compile(r"^FT_Write .*\(216 bytes\)")
WRITE = re.compile(r"^FT_Write (.*) -> ")


def writes_after_bring_up(trace, leave_out=()):
    """The bytes of every write in the simulator's trace after the bring-up's calibration
    request, one string a write, those in leave_out left out; none before the bring-up."""
    try:
        with open(trace) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    start = next((i for i, line in enumerate(lines) if BRING_UP_WRITE.match(line)), None)
    if start is None:
        return []
    return [m.group(1) for m in map(WRITE.match, lines[start + 1:])
            if m and m.group(1) not in leave_out]
