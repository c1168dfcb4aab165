"""What sigrok-cli reads from a recording zorva-cli monitor wrote against the simulator
(pin D at 1, the others at 0, VDD 3.3 V, VPP 12 V, CVPP 2 mA), against the file itself.

    recording_checks.py vcd|sr FILE whole|cut
    recording_checks.py wait FILE vcd|sr MIN_SAMPLES
"""
import math
import struct
import subprocess
import sys
import time
import zipfile

PINS = "DCILPRST"


def sigrok(*args, check=True):
    run = subprocess.run(["sigrok-cli", *args], capture_output=True, check=False)
    if check and run.returncode != 0:
        raise AssertionError("sigrok-cli %s: %s" % (" ".join(args), run.stderr.decode()))
    return run.stdout


def show(*args):
    text = sigrok(*args, "--show").decode()
    rate = int(text.split("Samplerate: ")[1].split()[0])
    channels = [line[2:] for line in text.splitlines() if line.startswith("- ")]
    count = int(text.split("Logic sample count: ")[1].split()[0])
    return rate, channels, count


def vcd_changes(path):
    """(time, {id: value}) for each timestamp of the file, and the string values seen."""
    text = open(path, encoding="utf-8").read()
    body = text.split("$enddefinitions $end\n", 1)[1]
    changes, strings, now = [], [], None
    for line in body.splitlines():
        if line.startswith("#"):
            now = int(line[1:])
            changes.append((now, {}))
        elif line in ("$dumpvars", "$end"):
            continue
        elif line[0] in "01xz":
            changes[-1][1][line[1:]] = line[0]
        elif line[0] == "r":
            value, ident = line[1:].split(" ")
            changes[-1][1][ident] = float(value)
        elif line[0] == "s":
            strings.append(line[1:].rsplit(" ", 1)[0])
    return changes, strings


def check_vcd(path, whole):
    rate, channels, count = show("-I", "vcd", "-i", path)
    assert rate == 1000, rate
    assert channels == ["%s: logic" % p for p in PINS], channels
    changes, strings = vcd_changes(path)
    ids = ["!\"#$%&'("[n] for n in range(8)]
    # The file's levels at every millisecond up to its last time: what sigrok-cli must read.
    expected, state, at = [], {}, 0
    for when, values in changes:
        expected += [",".join("1" if state.get(i) == "1" else "0" for i in ids)] * (when - at)
        state.update(values)
        at = when
    rows = [r for r in sigrok("-I", "vcd", "-i", path, "-O", "csv").decode().splitlines()
            if r[:1] in ("0", "1")]
    assert changes[0][0] == 0, "sigrok-cli starts at the first time: it must be the start"
    assert count == len(expected) == changes[-1][0], (count, len(expected))
    assert rows == expected, "sigrok-cli's rows differ from the file's levels"
    # The first reading: every value as the simulator has it.
    state = {}
    for _, values in changes:
        state.update(values)
        if state["!"] != "x":
            break
    assert state["!"] == "1" and all(state[i] == "0" for i in ids[1:]), state
    assert (state[")"], state["*"], state["+"]) == (3.3, 12.0, 2.0), state
    if whole:
        assert "VDD_on_at_3300_mV" in strings and "VPP_on_at_12000_mV" in strings, strings
        assert any(s.startswith("VDD_switched_off:") for s in strings), strings


def check_sr(path, whole):
    with zipfile.ZipFile(path) as archive:
        assert archive.testzip() is None
        names = archive.namelist()
        events = "".join(archive.read(n).decode() for n in names if n.startswith("events-"))
    rate, channels, count = show("-i", path)
    assert rate == 100, rate
    assert channels == (["%s: logic" % p for p in PINS] + ["%s_notread: logic" % p for p in PINS] +
                        ["VDD_V: analog", "VPP_V: analog", "CVPP_mA: analog"]), channels
    assert count > 0
    logic = sigrok("-i", path, "-O", "binary")[:2 * count]
    units = struct.unpack("<%dH" % count, logic)
    # Nothing read before the first reading, then D high, every other pin low and read.
    first = units.index(0x0001)
    assert set(units[:first]) <= {0xFF00} and set(units[first:]) == {0x0001}, sorted(set(units))
    if count <= 1 << 18:  # one chunk: sigrok-cli's CSV reads it exactly
        for channel, value in (("VDD_V", 3.3), ("VPP_V", 12.0), ("CVPP_mA", 2.0)):
            lines = sigrok("-i", path, "-C", channel, "-O", "csv").decode().splitlines()
            values = []
            for line in lines:
                try:
                    values.append(float(line))
                except ValueError:
                    pass
            assert len(values) == count, (channel, len(values), count)
            assert all(math.isnan(v) for v in values[:first]), channel
            assert all(abs(v - value) < 1e-6 for v in values[first:]), (channel, set(values[first:]))
    lines = events.splitlines()
    assert any(l.split("\t")[1:] == ["change", "VDD on at 3300 mV"] for l in lines), lines
    if whole:
        assert any(l.split("\t")[2].startswith("VDD switched off:") for l in lines), lines


def samples_in(path, fmt):
    try:
        if fmt == "vcd":
            return sum(1 for _, v in vcd_changes(path)[0] if v) + \
                sum(1 for _, v in vcd_changes(path)[0] if not v)
        with zipfile.ZipFile(path) as archive:
            return sum(len(archive.read(n)) // 2 for n in archive.namelist() if n.startswith("logic-"))
    except (OSError, IndexError, zipfile.BadZipFile, KeyError):
        return 0


def main():
    if sys.argv[1] == "wait":
        path, fmt, least = sys.argv[2], sys.argv[3], int(sys.argv[4])
        deadline = time.monotonic() + 20
        while samples_in(path, fmt) < least:
            if time.monotonic() > deadline:
                sys.exit(1)
            time.sleep(0.05)
        return
    fmt, path, whole = sys.argv[1], sys.argv[2], sys.argv[3] == "whole"
    (check_vcd if fmt == "vcd" else check_sr)(path, whole)


main()
