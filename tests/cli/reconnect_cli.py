"""zorva-cli and a programmer that goes away and comes back, on one bridge backend: the
simulator unplugs it after a few status requests and plugs it in again 200 ms later.

1. monitor --reconnect: the JSON lines say "disconnected", "waiting" and "reconnected";
   readings go on after the return with VDD off, and the only writes after the second
   bring-up are the start's VDD off, status requests and the shutdown: nothing that was on
   is switched on again.
2. monitor --reconnect with another serial coming back: "other_programmer", and not one
   write after the loss.
   With --reconnect=1 and no return: "stopped_waiting", and the exit status of a lost link.
3. shell --reconnect: the loss is told, every command refused until 'reconnect', which
   brings the programmer back with everything off.
4. serve --reconnect: the connection stays; 202 and then 206 in its error queue, bit 1 of
   *STB? while the programmer is gone, VDD off after the return.
5. Without --reconnect the shell still ends at the loss (checked in shell_endings.sh).

Runs are synchronised on the lines zorva-cli writes; the deadline only bounds a hang.

Usage: reconnect_cli.py ZORVA_CLI LIBRARY_DIR d2xx|libftdi
"""
import json
import os
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time

from cli_checks import LOG_LINE, check, finish, environment

CLI, LIBRARY_DIR, BACKEND = sys.argv[1:4]
WRITE = re.compile(r"^(?:FT_Write|bulk_out #\d+) (.*?) -> ")
CALIBRATION_REQUEST = "(216 bytes)"
STATUS_REQUEST = "24 2C 16 29 80 29 81 29 83"
VDD_OFF = "21 80 80 83 94"
SHUTDOWN = ["20 80 90 A0 F0", "21 80 80 8B 94", "21 80 80 81 90"]
DEADLINE_S = 20


def writes(trace):
    with open(trace) as f:
        return [m.group(1) for m in map(WRITE.match, f.read().splitlines()) if m]


def event_log(trace):
    """The texts of the event log that the run which wrote trace shares with the others."""
    path = os.path.join(os.path.dirname(trace), "state", "zorva-tester", "events.log")
    with open(path) as f:
        return [m.group(2) for m in map(LOG_LINE.match, f.read().splitlines()) if m]


def after_bring_ups(all_writes):
    """The writes after each bring-up's calibration request, one list per bring-up."""
    parts = []
    for w in all_writes:
        if w.endswith(CALIBRATION_REQUEST):
            parts.append([])
        elif parts:
            parts[-1].append(w)
    return parts


def run_env(work, name, **sim):
    env = environment(LIBRARY_DIR, os.path.join(work, name + ".trace"))
    env.update(ZORVA_SIM_UNPLUG_AFTER="3", ZORVA_SIM_REPLUG_AFTER_MS="200")
    env.update(sim)
    return env


def read_lines_until(process, done):
    """Lines of standard output until done(lines) holds or the deadline passes."""
    lines, pending = [], b""
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end and not done(lines):
        ready, _, _ = select.select([process.stdout], [], [], 0.5)
        if not ready:
            continue
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        pending += chunk
        *whole, pending = pending.split(b"\n")
        lines += [l.decode() for l in whole]
    return lines


def events(lines):
    return [json.loads(l)["event"] for l in lines if '"event"' in l]


def readings_after(lines, event):
    parsed = [json.loads(l) for l in lines]
    at = next(i for i, p in enumerate(parsed) if p.get("event") == event)
    return [p for p in parsed[at + 1:] if "vdd_v" in p]


def monitor(work, name, **sim):
    env = run_env(work, name, **sim)
    process = subprocess.Popen(
        [CLI, "monitor", "--vdd", "3300", "--interval", "20", "--format", "jsonl",
         "--reconnect=30"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return process, env["ZORVA_SIM_TRACE"]


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(DEADLINE_S)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        check(False, "the process ended at SIGTERM")
    return process.returncode


def monitor_comes_back(work):
    process, trace = monitor(work, "monitor")
    lines = read_lines_until(process, lambda ls: "reconnected" in events(ls) and
                             len(readings_after(ls, "reconnected")) >= 2)
    rc = stop(process)
    check(rc == 0, "monitor: a quit signal after the return ends it cleanly (rc %r)" % rc)
    check(events(lines) == ["disconnected", "waiting", "reconnected"],
          "monitor: the wait told as JSON lines: %r" % events(lines))
    told = [json.loads(l) for l in lines if '"event"' in l]
    check(all(t["serial"] == "A6041234" for t in told), "monitor: each names the programmer")
    after = readings_after(lines, "reconnected")
    check(len(after) >= 2 and all(r["vdd_v"] == 0.0 for r in after),
          "monitor: readings go on after the return, VDD off: %r" % after[:2])
    check_back_with_everything_off("monitor", trace)


def monitor_leaves_another_alone(work):
    process, trace = monitor(work, "other", ZORVA_SIM_REPLUG_SERIAL="A6045678")
    lines = read_lines_until(process, lambda ls: "other_programmer" in events(ls))
    written = len(writes(trace))
    # Searches are a second apart: after the next one, still nothing written and nothing
    # told again.
    time.sleep(1.2)
    rc = stop(process)
    lines += read_lines_until(process, lambda ls: False)
    check(events(lines) == ["disconnected", "waiting", "other_programmer", "stopped_waiting"],
          "other: told once, then the wait's end: %r" % events(lines))
    stopped = [json.loads(l) for l in lines if '"stopped_waiting"' in l]
    check(stopped and stopped[0]["text"] == "stopped waiting for A6041234: SIGTERM",
          "other: the wait ended by the signal: %r" % stopped)
    told = event_log(trace)
    told = told[next((i for i, t in enumerate(told) if t.startswith("another programmer")), 0):]
    check(told[1:] == ["stopped waiting for A6041234: SIGTERM"],
          "other: the event log ends with the wait's end: %r" % told)
    other = [json.loads(l) for l in lines if '"other_programmer"' in l]
    check(other and other[0]["serial"] == "A6045678", "other: names the other serial")
    parts = after_bring_ups(writes(trace))
    check(len(parts) == 1, "other: never brought up: %d bring-ups" % len(parts))
    check(len(writes(trace)) == written, "other: nothing written to it afterwards")
    check(rc == 0, "other: ends at the quit signal (rc %r)" % rc)


def monitor_gives_up(work):
    env = run_env(work, "gives_up", ZORVA_SIM_REPLUG_AFTER_MS="600000")
    result = subprocess.run([CLI, "monitor", "--interval", "20", "--format", "jsonl",
                             "--reconnect=1"], env=env, capture_output=True, timeout=DEADLINE_S)
    lines = result.stdout.decode().splitlines()
    check(events(lines) == ["disconnected", "waiting", "stopped_waiting"],
          "gives up: told: %r" % events(lines))
    check(result.returncode == 1, "gives up: the exit status of a lost link (rc %r)" %
          result.returncode)
    check("Communication error!" in result.stderr.decode(), "gives up: the lost link's message")


def shell_reconnects(work):
    env = run_env(work, "shell", ZORVA_SIM_UNPLUG_AFTER="1")
    script = "vdd on\nstatus\npin D 1\nhelp\nreconnect\nstatus\nquit\n"
    result = subprocess.run([CLI, "shell", "--reconnect"], input=script.encode(), env=env,
                            capture_output=True, timeout=DEADLINE_S)
    replies = [json.loads(l) for l in result.stdout.decode().splitlines()]
    check(len(replies) == 7, "shell: one reply a command: %r" % replies)
    if len(replies) == 7:
        help_reply = replies.pop(3)
        check(help_reply.get("ok") is True and "reconnect" in help_reply.get("commands", ""),
              "shell: help answers while the programmer is gone: %r" % help_reply)
        check(replies[1] == {"ok": False, "error": "Communication error!; the programmer is gone: "
                             "'reconnect' waits for it to come back"},
              "shell: the loss is told: %r" % replies[1])
        check(replies[2] == {"ok": False, "error": "the programmer is gone: 'reconnect' waits "
                             "for it to come back"}, "shell: refused while gone: %r" % replies[2])
        check(replies[3].get("ok") is True and replies[3].get("reconnected") == "A6041234",
              "shell: reconnect: %r" % replies[3])
        check(replies[3].get("settings", {}).get("vdd", {}).get("on") is False,
              "shell: back with VDD off")
        check(replies[4].get("ok") is True, "shell: status after the return: %r" % replies[4])
        check(replies[5] == {"ok": True, "bye": True}, "shell: quit")
    check(result.returncode == 1, "shell: a failed command makes the exit 1 (rc %r)" %
          result.returncode)
    parts = after_bring_ups(writes(env["ZORVA_SIM_TRACE"]))
    check(len(parts) == 2 and "21 80 80 87 94" not in parts[1],
          "shell: VDD not switched on again after the return")


def check_back_with_everything_off(name, trace):
    parts = after_bring_ups(writes(trace))
    check(len(parts) == 2, "%s: two bring-ups, %d" % (name, len(parts)))
    if len(parts) == 2:
        back = parts[1]
        check(back[:1] == [VDD_OFF], "%s: the return's start switches VDD off: %r" % (name, back[:1]))
        check(back[-3:] == SHUTDOWN, "%s: the shutdown at the end: %r" % (name, back[-3:]))
        check(all(w == STATUS_REQUEST for w in back[1:-3]),
              "%s: only status requests between: %r" %
              (name, sorted(set(back[1:-3]) - {STATUS_REQUEST})))


class Client:
    def __init__(self, address):
        host, port = address.rsplit(":", 1)
        self.socket = socket.create_connection((host, int(port)), timeout=DEADLINE_S)
        self.pending = b""

    def ask(self, line):
        self.socket.sendall(line.encode() + b"\n")
        while b"\n" not in self.pending:
            chunk = self.socket.recv(4096)
            if not chunk:
                raise ConnectionError("closed by the server")
            self.pending += chunk
        answer, self.pending = self.pending.split(b"\n", 1)
        return answer.decode()

    def tell(self, line):
        self.socket.sendall(line.encode() + b"\n")

    def until(self, query, condition, what):
        end = time.monotonic() + DEADLINE_S
        while time.monotonic() < end:
            answer = self.ask(query)
            if condition(answer):
                return answer
            time.sleep(0.02)  # a bounded re-ask of what the server changes on its own
        check(False, what + " (not within %d s)" % DEADLINE_S)
        return None


def serve_with_vdd_on(work, name, **sim):
    """A server with --reconnect, one client that switched VDD on, and the programmer gone."""
    env = run_env(work, name, ZORVA_SIM_UNPLUG_AFTER="10", **sim)
    process = subprocess.Popen([CLI, "serve", "--listen", "127.0.0.1:0", "--reconnect"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = read_lines_until(process, lambda ls: any(l.startswith("listening on ") for l in ls))
    address = next((l[len("listening on "):] for l in lines if l.startswith("listening on ")), None)
    check(address is not None, "%s: it listens" % name)
    if address is None:
        stop(process)
        return None, None, env
    client = Client(address)
    client.tell("SOUR:VDD 3.3;:OUTP:VDD ON")
    client.until("*STB?", lambda a: int(a) & 2, "%s: bit 1 of *STB? once the programmer is gone" % name)
    return process, client, env


def error_codes_until(client, last, what):
    codes = []
    def seen(answer):
        code = int(answer.split(",", 1)[0])
        if code:
            codes.append(code)
        return code == last
    client.until("SYST:ERR?", seen, what)
    return codes


def serve_keeps_its_clients(work):
    process, client, env = serve_with_vdd_on(work, "serve")
    if process is None:
        return
    codes = error_codes_until(client, 206, "serve: 206 once it is back")
    check(codes[:1] == [202] and codes[-1:] == [206] and 207 not in codes,
          "serve: the loss, then the return, in the error queue: %r" % codes)
    check(int(client.ask("*STB?")) & 2 == 0, "serve: bit 1 clear once it is back")
    check(client.ask("OUTP:VDD?") == "0", "serve: VDD off after the return")
    rc = stop(process)
    check(rc == 0, "serve: a quit signal ends it cleanly (rc %r)" % rc)
    check_back_with_everything_off("serve", env["ZORVA_SIM_TRACE"])


def serve_leaves_another_alone(work):
    process, client, env = serve_with_vdd_on(work, "serve_other", ZORVA_SIM_REPLUG_SERIAL="A6045678")
    if process is None:
        return
    codes = error_codes_until(client, 207, "serve_other: 207 once another programmer is attached")
    written = len(writes(env["ZORVA_SIM_TRACE"]))
    time.sleep(1.2)  # the next search, a second later: still nothing taken, nothing told again
    check(codes[:1] == [202] and codes[-1:] == [207] and 206 not in codes,
          "serve_other: the loss, then the other programmer: %r" % codes)
    check(client.ask("SYST:ERR?").startswith("0,"), "serve_other: the other one told once")
    check(int(client.ask("*STB?")) & 2, "serve_other: bit 1 stays set while it waits")
    rc = stop(process)
    check(rc == 0, "serve_other: a quit signal ends it cleanly (rc %r)" % rc)
    trace = env["ZORVA_SIM_TRACE"]
    check(len(after_bring_ups(writes(trace))) == 1, "serve_other: the other one never brought up")
    check(len(writes(trace)) == written, "serve_other: nothing written to it afterwards")


with tempfile.TemporaryDirectory() as work:
    monitor_comes_back(work)
    monitor_leaves_another_alone(work)
    monitor_gives_up(work)
    shell_reconnects(work)
    serve_keeps_its_clients(work)
    serve_leaves_another_alone(work)
finish()
