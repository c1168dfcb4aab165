"""zorva-cli serve's limits and its refusals at the door: the connection limit, the allowed
networks, the idle limit, the line length, bytes that are no text, a port already taken,
a non-loopback address's warning, and a programmer another program holds.

Usage: scpi_limits.py ZORVA_CLI SIM_DIR
"""
import os
import random
import socket
import subprocess
import sys
import tempfile

from cli_checks import check, environment, finish
from scpi_server_lib import Server

CLI, SIM_DIR = sys.argv[1:3]


def connections_lines_and_idle(work):
    server = Server(CLI, SIM_DIR, work, "limits",
                    ["--max-connections", "2", "--idle-timeout", "1"])
    first, second = server.client(), server.client()
    check(first.query("*OPC?") == "1" and second.query("*OPC?") == "1", "two connections")
    third = server.client()
    check(third.closed_by_server(), "the third connection is closed at once")
    check("refused 127.0.0.1:" in server.stderr() and ": already 2 connections" in server.stderr(),
          "the refusal is told: " + server.stderr())

    # A line past the limit is dropped whole, told once; the next line is read as usual.
    first.send("A" * 10000 + ";*OPC?")
    check(first.query("SYST:ERR?") == '-363,"Input buffer overrun;a line is at most 4096 bytes"',
          "the overrun is queued")
    check(first.query("SYST:ERR?;*OPC?") == '0,"No error";1', "and the connection goes on")
    # Bytes that are no text: an error, never a crash, and the server goes on.
    noise = bytes(random.Random(7).randrange(256) for _ in range(20000)).replace(b"\n", b"")
    for at in range(0, len(noise), 1000):
        first.socket.sendall(noise[at:at + 1000] + b"\n")
        check(first.query("*OPC?") == "1", "the server answers after noise")
    check(first.query("SYST:ERR?").startswith('-101,"Invalid character'), "noise is an error")
    # A connection that says nothing for the idle limit is closed; one that talks is not.
    second.close()
    check(first.closed_by_server(), "the idle connection is closed")
    check(server.stop() == 0, "SIGTERM ends the server cleanly")


def allowed_networks(work):
    refused = Server(CLI, SIM_DIR, work, "allow-other", ["--allow", "10.0.0.0/8"])
    check(refused.client().closed_by_server(), "a client outside --allow is closed at once")
    check("not in --allow" in refused.stderr(), "the refusal is told: " + refused.stderr())
    refused.stop()
    allowed = Server(CLI, SIM_DIR, work, "allow-local",
                     ["--allow", "10.0.0.0/8", "--allow", "127.0.0.1"])
    check(allowed.client().query("*OPC?") == "1", "a client inside --allow is served")
    allowed.stop()


def addresses(work):
    anywhere = Server(CLI, SIM_DIR, work, "anywhere", ["--listen", "0.0.0.0:0"])
    check("warning: 0.0.0.0 is reachable from other machines" in anywhere.stderr(),
          "a non-loopback address is warned about: " + anywhere.stderr())
    taken = anywhere.port
    env = environment(SIM_DIR, os.path.join(work, "taken.trace"))
    run = subprocess.run([CLI, "serve", "--listen", "0.0.0.0:%d" % taken], env=env,
                         capture_output=True, text=True, timeout=20)
    check(run.returncode == 1, "a port already taken: exit status 1, not %d" % run.returncode)
    check("cannot listen on 0.0.0.0:%d: Address already in use" % taken in run.stderr,
          "a port already taken is told: " + run.stderr)
    check(not os.path.exists(os.path.join(work, "taken.trace")) or
          "FT_Open" not in open(os.path.join(work, "taken.trace")).read(),
          "no programmer is opened when the port cannot be had")
    anywhere.stop()
    local = Server(CLI, SIM_DIR, work, "local")
    check("warning" not in local.stderr(), "loopback is not warned about")
    local.stop()


def programmer_held_elsewhere(work):
    env = environment(SIM_DIR, os.path.join(work, "held.trace"))
    env["ZORVA_SIM_DEVICES"] = "A600:A003:A6041234:closed"
    run = subprocess.run([CLI, "serve", "--listen", "127.0.0.1:0"], env=env,
                         capture_output=True, text=True, timeout=20)
    check(run.returncode == 3, "a programmer held elsewhere: exit status 3")
    check(run.stderr.splitlines() == [
        "zorva-cli: OpenDevice: Open failed",
        "zorva-cli: A6041234 is held by another program (the tester window, or another "
        "zorva-cli): close it there first"], "the message says who holds it: " + run.stderr)
    check(run.stdout == "", "nothing listens")


def setup_that_cannot_be_used(work):
    bad = os.path.join(work, "bad.toml")
    with open(bad, "w") as f:
        f.write('name = "bad"\n[vdd]\nmv = 9000\n')
    env = environment(SIM_DIR, os.path.join(work, "bad-setup.trace"))
    run = subprocess.run([CLI, "serve", "--listen", "127.0.0.1:0", "--setup", bad], env=env,
                         capture_output=True, text=True, timeout=20)
    check(run.returncode == 6, "a setup with a fault: exit status 6, not %d" % run.returncode)
    check(run.stderr.startswith("zorva-cli: " + bad + ":3:"), "its fault is told: " + run.stderr)
    check(run.stdout == "", "nothing listens")
    check(not os.path.exists(os.path.join(work, "bad-setup.trace")) or
          "FT_Open" not in open(os.path.join(work, "bad-setup.trace")).read(),
          "no programmer is opened for a setup that cannot be used")


def link_lost(work):
    """The programmer unplugged under the server: it tells why and ends with 1, for a
    service manager to start it again."""
    server = Server(CLI, SIM_DIR, work, "unplugged", sim={"ZORVA_SIM_UNPLUG_AFTER": "3"})
    client = server.client()
    check(client.closed_by_server(), "the clients are closed when the link is lost")
    check(server.process.wait(20) == 1, "a lost link ends the server with 1")
    check("Communication error!" in server.stderr(), "and says why: " + server.stderr())


with tempfile.TemporaryDirectory() as work:
    connections_lines_and_idle(work)
    allowed_networks(work)
    addresses(work)
    programmer_held_elsewhere(work)
    setup_that_cannot_be_used(work)
    link_lost(work)
finish()
