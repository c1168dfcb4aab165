"""zorva-cli with --setup: the setup's limits hold in the shell (a refused command sends
nothing and says which limit), 'setup show' and 'power up'/'power down' run the setup's
own, the self-test skips what the limits forbid, and a bad file or an image the setup does
not expect refuses the connection before anything reaches the programmer.

Usage: setup_sessions.py ZORVA_CLI SIM_DIR SETUPS_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import zlib

from cli_checks import check, finish, environment

CLI, SIM_DIR, SETUPS = sys.argv[1:4]
MCU = os.path.join(SETUPS, "mcu-3v3-icsp.toml")
WRITE = re.compile(r"^FT_Write (.*) -> ")
DEADLINE_S = 30


def trace_lines(trace):
    try:
        with open(trace) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def writes(trace):
    return [m.group(1) for m in map(WRITE.match, trace_lines(trace)) if m]


class Shell:
    def __init__(self, work, name, *arguments):
        folder = os.path.join(work, name)
        os.makedirs(folder)
        self.trace = os.path.join(folder, "trace")
        self.env = environment(SIM_DIR, self.trace)
        self.log = os.path.join(self.env["XDG_STATE_HOME"], "zorva-tester", "events.log")
        self.process = subprocess.Popen([CLI, "shell", *arguments], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=self.env, text=True)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def quit(self):
        self.send("quit")
        self.process.stdin.close()
        self.process.wait(timeout=DEADLINE_S)
        self.process.stdout.close()
        self.process.stderr.close()

    def log_lines(self):
        with open(self.log) as f:
            return [line.split("  ", 2)[2] for line in f.read().splitlines()]


def run(work, name, *arguments):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    trace = os.path.join(folder, "trace")
    done = subprocess.run([CLI, *arguments], capture_output=True, text=True,
                          env=environment(SIM_DIR, trace), timeout=DEADLINE_S)
    return done, trace


with tempfile.TemporaryDirectory() as work:
    # The limits refuse what the programmer's ranges allow; nothing goes out.
    shell = Shell(work, "limits", "--setup", MCU)
    reply = shell.send("setup show")
    check(reply.get("ok") is True and reply["setup"]["name"] == "MCU 3V3 ICSP",
          "setup show: %r" % reply)
    refusals = [
        ("vdd 5000", "VDD 5000 mV is above the setup \"MCU 3V3 ICSP\" limit of 3600 mV"),
        ("vpp 15000", "VPP 15000 mV is above the setup \"MCU 3V3 ICSP\" limit of 13000 mV"),
        ("pin T 1", "pin T (OSC1) is never driven in the setup \"MCU 3V3 ICSP\""),
    ]
    for command, reason in refusals:
        before = writes(shell.trace)
        reply = shell.send(command)
        check(reply == {"ok": False, "error": reason}, "%s: refused with the limit: %r" % (command, reply))
        check(writes(shell.trace) == before, command + ": nothing sent")
    check(shell.send("vdd 3300").get("ok") is True, "a level within the limit goes ahead")

    # Power up runs the setup's sequence, step by step in the event log.
    reply = shell.send("power up")
    check(reply.get("ok") is True and reply.get("steps") == 5, "power up: %r" % reply)
    settings = reply.get("settings", {})
    check(settings.get("vdd") == {"on": True, "mv": 3300}, "VDD on at 3300 mV: %r" % settings)
    check(settings.get("vpp") == {"on": True, "mv": 9000}, "VPP on at 9000 mV: %r" % settings)
    check(settings.get("pins", {}).get("C", {}).get("level") == "0" and
          settings.get("pins", {}).get("I", {}).get("level") == "0", "C and I driven to 0")
    steps = [line for line in shell.log_lines() if line.startswith("power-up step")]
    check(steps == ["power-up step 1 of 5: VDD on at 3300 mV", "power-up step 2 of 5: wait 20 ms",
                    "power-up step 3 of 5: pin C driven to 0",
                    "power-up step 4 of 5: pin I driven to 0",
                    "power-up step 5 of 5: VPP on at 9000 mV"], "the power-up's steps: %r" % steps)
    # With VPP on, only C and I may be driven.
    before = writes(shell.trace)
    reply = shell.send("pin D 1")
    check(reply.get("ok") is False and "while VPP is on" in reply.get("error", ""),
          "pin D while VPP is on: %r" % reply)
    check(writes(shell.trace) == before, "pin D while VPP is on: nothing sent")
    reply = shell.send("power down")
    check(reply.get("ok") is True, "power down: %r" % reply)
    settings = reply.get("settings", {})
    check(not settings.get("vdd", {}).get("on") and not settings.get("vpp", {}).get("on"),
          "both supplies off after the power-down: %r" % settings)
    shell.quit()

    # Without a setup there is no sequence to run.
    shell = Shell(work, "no-setup")
    for command in ("power up", "setup show"):
        reply = shell.send(command)
        check(reply.get("ok") is False and "--setup FILE" in reply.get("error", ""),
              command + " without a setup: %r" % reply)
    shell.quit()

    # A bad file: told with its place, status 6, the programmer never opened.
    bad = os.path.join(work, "bad.toml")
    with open(bad, "w") as f:
        f.write('name = "x"\n[vdd]\nmv = 9000\n')
    done, trace = run(work, "bad", "shell", "--setup", bad)
    check(done.returncode == 6, "a bad setup: exit 6, not %d" % done.returncode)
    check(bad + ":3:" in done.stdout + done.stderr, "a bad setup: its place told: %r" % done.stderr)
    check(not any(line.startswith("FT_Open") for line in trace_lines(trace)),
          "a bad setup: the programmer is not opened")

    # An image other than the setup's: refused before the programmer is opened.
    image = os.path.join(work, "other.bin")
    with open(image, "wb") as f:
        f.write(bytes(range(256)) * 4)
    wanted = (zlib.crc32(open(image, "rb").read()) ^ 1) & 0xFFFFFFFF
    expecting = os.path.join(work, "expects-image.toml")
    with open(expecting, "w") as f:
        f.write('name = "Fixture 7"\n[fpga_image]\npath = "other.bin"\ncrc32 = "%08X"\n' % wanted)
    done, trace = run(work, "mismatch", "selftest", "--yes", "--setup", expecting)
    check(done.returncode == 6, "an image the setup does not expect: exit 6, not %d" % done.returncode)
    check("FPGA image %s has CRC-32 %08X, and the setup \"Fixture 7\" wants %08X" %
          (image, zlib.crc32(open(image, "rb").read()), wanted) in done.stderr,
          "the mismatch told: %r" % done.stderr)
    check(not any(line.startswith("FT_Open") for line in trace_lines(trace)),
          "an image mismatch: the programmer is not opened")

    # The monitor's supplies obey the limits too: refused, said so, and it stops.
    done, trace = run(work, "monitor", "monitor", "--vdd", "5000", "--duration", "0.2",
                      "--setup", MCU)
    check(done.returncode == 1, "monitor --vdd above the limit: exit 1, not %d" % done.returncode)
    check("refused: VDD 5000 mV is above the setup \"MCU 3V3 ICSP\" limit of 3600 mV" in done.stderr,
          "monitor --vdd above the limit: told: %r" % done.stderr)

    # The self-test skips what the limits forbid, says why, and passes on the rest.
    done, trace = run(work, "selftest", "selftest", "--yes", "--json", "--setup", MCU)
    check(done.returncode == 0, "self-test within the limits: exit 0, not %d (%s)" %
          (done.returncode, done.stderr))
    report = json.loads(done.stdout) if done.stdout.strip() else {}
    verdicts = {c["name"]: (c["verdict"], c.get("note", "")) for c in report.get("checks", [])}
    for name in ("vdd 5000 mV", "vdd 5500 mV", "vpp 15000 mV", "vpp 20000 mV",
                 "cvpp at vpp 15000 mV", "drive T"):
        check(verdicts.get(name, ("", ""))[0] == "skipped" and "MCU 3V3 ICSP" in verdicts[name][1],
              "%s skipped with the limit: %r" % (name, verdicts.get(name)))
    for name in ("vdd 3300 mV", "vpp 12000 mV", "drive D", "pull-up T"):
        check(verdicts.get(name, ("", ""))[0] == "pass", "%s still runs: %r" % (name, verdicts.get(name)))
    check(report.get("passed") is True, "the self-test passes on what it may run")
    sent = " ".join(writes(trace))
    check(sent != "", "the self-test wrote to the programmer")

finish()
