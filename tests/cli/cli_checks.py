"""Shared by the Python tests of zorva-cli: checks that say what went wrong, and the
environment of a run on the simulator (no simulator fault from the caller, the event log
beside the trace)."""
import os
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
