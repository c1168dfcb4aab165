"""Shared by the tests of zorva-cli serve: a server on the simulator on a port the system
chooses, its trace and event log, and plain socket clients that read whole lines."""
import atexit
import os
import re
import socket
import subprocess
import time

from cli_checks import LOG_LINE, check, environment, writes_after_bring_up

# The status request the server's own poll sends every 100 ms: not part of any command.
STATUS_REQUEST = "24 2C 16 29 80 29 81 29 83"
DEADLINE_S = 20
# A test that stops half-way (a failed check that raises) leaves no server behind.
STARTED = []


@atexit.register
def _stop_every_server():
    for process in STARTED:
        if process.poll() is None:
            process.kill()
            process.wait()


class Server:
    """zorva-cli serve on the simulator, in folder work/name."""

    def __init__(self, cli, sim_dir, work, name, arguments=(), sim=None, input_pipe=False):
        """input_pipe: the server's input is a pipe the test holds, for a cli that presses
        Ctrl-C once its input ends (stop("end of input"))."""
        folder = os.path.join(work, name)
        os.makedirs(folder)
        self.trace = os.path.join(folder, "trace")
        env = environment(sim_dir, self.trace)
        env.update(XDG_DATA_HOME=os.path.join(folder, "data"), HOME=folder)
        env.update(sim or {})
        self.log = os.path.join(env["XDG_STATE_HOME"], "zorva-tester", "events.log")
        self.stderr_path = os.path.join(folder, "stderr")
        self.lines_seen = 0
        self.writes_seen = 0
        arguments = list(arguments)
        if not any(a.startswith("--listen") for a in arguments):
            arguments += ["--listen", "127.0.0.1:0"]
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen([cli, "serve"] + arguments, stdout=subprocess.PIPE,
                                            stderr=stderr, env=env, text=True,
                                            stdin=subprocess.PIPE if input_pipe else None)
        STARTED.append(self.process)
        first = self.process.stdout.readline().strip()
        match = re.fullmatch(r"listening on ([0-9.]+):(\d+)", first)
        check(match is not None, "the first line names the address: %r (stderr: %s)"
              % (first, self.stderr()))
        self.host, self.port = (match.group(1), int(match.group(2))) if match else ("", 0)

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def client(self):
        return Client(self.host, self.port)

    def log_lines(self):
        try:
            with open(self.log) as f:
                return [m.group(2) for m in map(LOG_LINE.match, f.read().splitlines()) if m]
        except FileNotFoundError:
            return []

    def writes(self):
        """Every write after the bring-up, the server's own status requests left out."""
        return writes_after_bring_up(self.trace, leave_out=(STATUS_REQUEST,))

    def news(self):
        """The log lines and the writes since the last call."""
        lines = self.log_lines()[self.lines_seen:]
        writes = self.writes()[self.writes_seen:]
        self.lines_seen += len(lines)
        self.writes_seen += len(writes)
        return lines, writes

    def wait_for_log(self, text):
        """Until a log line holds text (or the deadline): the server works on its own."""
        end = time.monotonic() + DEADLINE_S
        while time.monotonic() < end:
            if any(text in line for line in self.log_lines()[self.lines_seen:]):
                return True
            time.sleep(0.02)
        return False

    def stop(self, how="SIGTERM"):
        """Ends the server by a signal's name or by "end of input"; its exit status."""
        import signal
        if how == "end of input":
            self.process.stdin.close()
        else:
            self.process.send_signal(getattr(signal, how))
        return self.process.wait(DEADLINE_S)


class Client:
    """A raw socket client: one line out, one line back."""

    def __init__(self, host, port):
        self.socket = socket.create_connection((host, port), timeout=DEADLINE_S)
        self.buffer = b""

    def send(self, line):
        self.socket.sendall(line.encode("latin-1") + b"\n")

    def read_line(self):
        while b"\n" not in self.buffer:
            data = self.socket.recv(4096)
            if not data:
                return None
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("latin-1")

    def query(self, line):
        self.send(line)
        return self.read_line()

    def closed_by_server(self):
        """True when the server closes the connection (before the deadline)."""
        try:
            return self.socket.recv(4096) == b""
        except (ConnectionResetError, socket.timeout):
            return False

    def close(self):
        self.socket.close()
