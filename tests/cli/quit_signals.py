"""zorva-cli and the quit signals (SIGTERM, SIGINT, SIGHUP), on one bridge backend.

1. A reader that stopped reading: shell and monitor with VDD at 5.5 V and VPP at 20 V
   write into a pipe nobody reads until they are blocked in that write; a quit signal
   must still bring the shutdown and the end of the process.
2. Input buffered behind a signal: the shell is given a whole script at once and the
   signal arrives during its 'wait'; none of the lines after it may run, and the reply
   that says so comes only once the shutdown has gone out.
3. The search lock held by another program (on D2XX only: the lock is above the
   backend): the wait says what it waits for, and a quit signal ends it at once.

Every run is synchronised on events (a reply on the pipe, the process blocked in its
write, the trace), never on sleeps; the deadlines only bound a run that hangs.

Usage: quit_signals.py ZORVA_CLI LIBRARY_DIR d2xx|libftdi
"""
import errno
import fcntl
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

from cli_checks import check, finish, environment as cli_environment

CLI, LIBRARY_DIR, BACKEND = sys.argv[1:4]
WRITE_PREFIX = "FT_Write " if BACKEND == "d2xx" else "bulk_out #0 "
CLOSE_CALL = "FT_Close" if BACKEND == "d2xx" else "libusb_close"
SHUTDOWN = ["20 80 90 A0 F0", "21 80 80 8B 94", "21 80 80 81 90"]
STATUS_REQUEST = "24 2C 16 29 80 29 81 29 83"
VPP_ON_WORD = "21 80 80 99 94"
VDD_ON_AT_3V = ["13 90 A0", "12 8F F2", "21 80 80 87 94"]
DEADLINE_S = 20
F_SETPIPE_SZ = 1031
SYS_WRITE, SYS_POLL = 1, 7  # x86-64
FIONREAD = 0x541B


def environment(trace):
    return cli_environment(LIBRARY_DIR, trace)


def trace_lines(trace):
    try:
        with open(trace) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def writes_after_bring_up(lines):
    """The bytes of every write after the calibration request, one write an item."""
    writes = [l[len(WRITE_PREFIX):].rsplit(" -> ", 1)[0] for l in lines if l.startswith(WRITE_PREFIX)]
    for i, w in enumerate(writes):
        if "(216 bytes)" in w:
            return writes[i + 1:]
    return []


def wait_for(condition, what):
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        if condition():
            return True
        # Bounded re-check of a state only the kernel or another process changes.
        time.sleep(0.002)
    check(False, what + " (not within %d s)" % DEADLINE_S)
    return False


def blocked_writing_stdout(pid, stdout_read):
    """Whether the process sits in write(2) on its standard output. Where /proc does not
    show system calls, a pipe with no room left for another line stands in."""
    call = syscall_of(pid)
    if call is not None:
        return len(call) > 1 and call[0] == SYS_WRITE and call[1] == 1
    else:
        queued = bytearray(4)
        fcntl.ioctl(stdout_read, FIONREAD, queued)
        return int.from_bytes(queued, "little") > 4096 - 512


def syscall_of(pid):
    """The system call the process sits in, as /proc shows it, or None where it does not."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return None
    if not fields or fields[0] == "running":
        return [-1, 0, 0, 0]
    return [int(field, 16) if field.startswith("0x") else int(field) for field in fields]


def finish_run(name, process, trace, expected_status, last_before_shutdown):
    try:
        status = process.wait(DEADLINE_S)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        check(False, name + ": still running %d s after the signal" % DEADLINE_S)
        return
    check(status == expected_status, "%s: exit status %s, expected %s" % (name, status, expected_status))
    lines = trace_lines(trace)
    writes = writes_after_bring_up(lines)
    check(writes[-3:] == SHUTDOWN, "%s: the shutdown is the last writes: %s" % (name, writes[-6:]))
    check(writes[-4:-3] == [last_before_shutdown],
          "%s: nothing but the shutdown after the signal: %s" % (name, writes[-6:]))
    calls = [l.split(" ")[0] for l in lines if not l.startswith(("bulk_in", "FT_GetQueueStatus", "FT_Read"))]
    check(CLOSE_CALL in calls[-3:], "%s: the device is closed at the end: %s" % (name, calls[-3:]))


def stalled_reader(work, command, signame):
    """The issue's case: a reader that reads nothing, then a quit signal."""
    name = "stalled reader, %s, SIG%s" % (command, signame)
    trace = os.path.join(work, "%s-%s.trace" % (command, signame))
    stdout_read, stdout_write = os.pipe()
    fcntl.fcntl(stdout_write, F_SETPIPE_SZ, 4096)
    if command == "monitor":
        arguments = [CLI, "monitor", "--vdd", "5500", "--vpp", "20000", "--interval", "1", "--format", "jsonl"]
        stdin = subprocess.DEVNULL
    else:
        arguments = [CLI, "shell"]
        stdin = subprocess.PIPE
    with open(os.path.join(work, "stderr"), "w") as stderr:
        process = subprocess.Popen(arguments, stdin=stdin, stdout=stdout_write, stderr=stderr,
                                   env=environment(trace))
    os.close(stdout_write)
    if command == "shell":
        # More replies than the pipe holds; the input stays open.
        process.stdin.write(b"vdd 5500\nvdd on\nvpp 20000\nvpp on\n" + b"help\n" * 200)
        process.stdin.flush()
    wait_for(lambda: blocked_writing_stdout(process.pid, stdout_read), name + ": blocked in its write")
    process.send_signal(getattr(signal, "SIG" + signame))
    last = STATUS_REQUEST if command == "monitor" else VPP_ON_WORD
    finish_run(name, process, trace, 0 if command == "monitor" else 1, last)
    os.close(stdout_read)
    if process.stdin:
        process.stdin.close()


def read_line(fd, what):
    """One line from a pipe, waiting at most the deadline."""
    line = b""
    end = time.monotonic() + DEADLINE_S
    while not line.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(0, end - time.monotonic()))
        if not ready:
            check(False, what + ": no line within %d s" % DEADLINE_S)
            return ""
        byte = os.read(fd, 1)
        if not byte:
            check(False, what + ": the output ended")
            return ""
        line += byte
    return line.decode()


def buffered_input(work, signame):
    """The whole script arrives at once; the signal comes during its wait."""
    name = "buffered input, SIG%s" % signame
    trace = os.path.join(work, "buffered-%s.trace" % signame)
    stdout_read, stdout_write = os.pipe()
    process = subprocess.Popen([CLI, "shell"], stdin=subprocess.PIPE, stdout=stdout_write,
                               stderr=subprocess.DEVNULL, env=environment(trace))
    os.close(stdout_write)
    process.stdin.write(b"vdd on\nwait 20s\nvpp 20000\nvpp on\npin D 1\n")
    process.stdin.flush()
    read_line(stdout_read, name + ": the reply to 'vdd on'")
    # The wait is one poll(2) of one descriptor, the quit signals' pipe, for 20 s.
    waiting = lambda: (syscall_of(process.pid) or [SYS_POLL, 0, 1, 20000])[0:4:2] == [SYS_POLL, 1]
    wait_for(waiting, name + ": in its wait")
    process.send_signal(getattr(signal, "SIG" + signame))
    reply = read_line(stdout_read, name + ": the reply to 'wait'")
    check(reply.strip() == '{"ok":false,"error":"interrupted by SIG%s"}' % signame,
          "%s: the wait's reply: %r" % (name, reply))
    # The reply has been read: the shutdown must be in the trace already.
    check(writes_after_bring_up(trace_lines(trace)) == VDD_ON_AT_3V + SHUTDOWN,
          "%s: VDD on, then only the shutdown, before the last reply: %s" %
          (name, writes_after_bring_up(trace_lines(trace))))
    finish_run(name, process, trace, 1, VDD_ON_AT_3V[-1])
    check(os.read(stdout_read, 4096) == b"", name + ": nothing after the wait's reply")
    os.close(stdout_read)
    process.stdin.close()


def search_lock_path(env):
    """The lock file zorva-cli takes: the package's shared one when it can be opened,
    else the one in the user's runtime directory."""
    shared = "/run/zorva-tester/FTDI_TULM_SEARCH.lock"
    if os.access(shared, os.R_OK):
        return shared
    folder = os.path.join(env["XDG_RUNTIME_DIR"], "zorva-tester")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    return os.path.join(folder, "FTDI_TULM_SEARCH.lock")


def held_search_lock(work, command):
    name = "search lock held, %s" % command
    env = environment(os.path.join(work, "lock.trace"))
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    path = search_lock_path(env)
    holder = os.open(path, os.O_RDONLY | os.O_CREAT, 0o600)
    fcntl.flock(holder, fcntl.LOCK_EX)
    stderr_read, stderr_write = os.pipe()
    process = subprocess.Popen([CLI, command], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=stderr_write, env=env)
    os.close(stderr_write)
    told = read_line(stderr_read, name + ": the wait is told")
    check(told == "zorva-cli: waiting: another program is searching for programmers (lock file %s)\n" % path,
          "%s: what is waited for: %r" % (name, told))
    process.send_signal(signal.SIGTERM)
    try:
        status = process.wait(DEADLINE_S)
    except subprocess.TimeoutExpired:
        process.kill()
        status = process.wait()
        check(False, name + ": the wait went on after SIGTERM")
    check(status == 1, "%s: exit status %s" % (name, status))
    rest = os.read(stderr_read, 4096).decode()
    check(rest == "zorva-cli: interrupted by SIGTERM\n", "%s: the message: %r" % (name, rest))
    if command == "shell":
        reply = process.stdout.read().decode()
        check(reply == '{"ok":false,"error":"interrupted by SIGTERM"}\n', "%s: the reply: %r" % (name, reply))
    process.stdout.close()
    os.close(stderr_read)
    os.close(holder)


with tempfile.TemporaryDirectory() as work:
    runs = 0
    for command in ("shell", "monitor"):
        for signame in ("TERM", "INT", "HUP"):
            stalled_reader(work, command, signame)
            runs += 1
    for signame in ("TERM", "INT", "HUP"):
        buffered_input(work, signame)
        runs += 1
    if BACKEND == "d2xx":
        for command in ("list", "shell"):
            held_search_lock(work, command)
            runs += 1

finish("all checks passed (%d runs on %s)" % (runs, BACKEND))
