#!/usr/bin/env python3
"""The Windows release's own quintrel.exe under Wine on Xvfb, driven from the
keyboard with COM1 on a pseudo-terminal whose master this script reads.

    zip_end_to_end.py ZIP [--seconds N] [--json FILE] [--adapter-at-com7]

Checks what a user of the zip sees and what the board gets: the window
"Quintrel ", nothing on the line before Connect, Alt+P then C connects and the
title says so, whole frames 00 9A x8 at 50 per second, the far end going away
gives "Quintrel " again and one "Quintrel Demo" warning, and File > Exit ends
the program. With --seconds it also measures the cadence for that long.

With --adapter-at-com7 the pseudo-terminal is an adapter that Windows calls
COM7, and Windows has no COM1..COM4: item COM1 stands for COM7, so Alt+P then
C connects to it, whole frames arrive, and File > Exit ends the program.
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import tty
import zipfile

HERE = os.path.dirname(os.path.realpath(__file__))
WINE = "/usr/lib/wine/wine64"
FRAME = bytes([0x00] + [0x9A] * 8)
PERIOD = 0.020
TITLE = "Quintrel "
CONNECTED = "Quintrel [Connected]"
BOX_TITLE = "Quintrel Demo"
WINESERVER = "/usr/lib/wine/wineserver"
# How Wine is started, inside private-dev.sh; the pipe READY_FD is told
# "ready" before the panel starts.
#
# A Windows program's first window waits at most 10 s for Wine's desktop
# process (explorer.exe) to come up, and when that is slower, as on a busy
# machine, it goes on without a display driver and never shows a window. So
# the panel starts only once the desktop is up. First the prefix is made and
# its wineserver has ended, so nothing of that set-up still runs. Then
# explorer is started as the desktop itself (no waiting), and it starts a
# program that waits for a line that never comes (cmd.exe, on a pipe nobody
# writes), which keeps the desktop open: the desktop closes when its last
# program ends. Once explorer's windows are on the display, the panel starts.
#
# Wine also gives a service 10 s to report in and then starts it again; on a
# busy machine that can go on for good. The prefix's services wait longer.
#
# With COM7 set, Wine's COM7 is that device (HKLM\Software\Wine\Ports):
# at its next start Wine links dosdevices/com7 to it and lists it in
# HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, which Windows programs read.
# Windows programs are named by their path: a bare name goes through
# start.exe, whose ShellExecuteEx now and then fails on a busy machine.
START_WINE = r"""
set -e
"$WINE" wineboot --init
"$WINE" 'C:\windows\system32\reg.exe' add 'HKLM\System\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_DWORD /d 300000 /f >/dev/null
if [ -n "${COM7:-}" ]; then
  "$WINE" 'C:\windows\system32\reg.exe' add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d "$COM7" /f >/dev/null
fi
"$WINESERVER" -w
mkfifo "$TMPDIR/never"
exec 4<>"$TMPDIR/never"
"$WINE" 'C:\windows\system32\explorer.exe' /desktop 'C:\windows\system32\cmd.exe' /c "set /p line=" <&4 >/dev/null 2>&1 {READY_FD}>&- &
until xdotool search --class explorer.exe >/dev/null 2>&1; do sleep 0.1; done
echo ready >&"$READY_FD"
exec {READY_FD}>&- 4>&-
exec "$WINE" quintrel.exe
"""
# Generous bounds that only tell a hang from a slow machine.
WINE_SETUP_SECONDS = 300
WINDOW_SECONDS = 120


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure(f"timed out after {timeout} s waiting for {what}")


class Display:
    """A private Xvfb server. It does not reset when its last client goes,
    as it would between Wine's set-up and the panel, while xdotool comes and
    goes: a program that connects during a reset can find no display."""

    def __init__(self, screen="1024x768x24"):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The number and its newline come in two writes, and Xvfb ends when
        # the second finds the pipe closed: read up to the newline.
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read_end, 32) if ready else b""
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        check(number.endswith(b"\n"), "Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, text=True)
        return done.stdout.rstrip("\n") if done.returncode == 0 else ""

    def windows_named(self, title):
        return self.xdotool("search", "--name", "^" + re.escape(title) + "$").split()

    def title_of(self, window):
        return self.xdotool("getwindowname", window)

    def keys(self, window, *keys):
        """Types keys into window, as a user who looked that it has the focus."""
        for key in keys:
            def focused():
                if self.xdotool("getwindowfocus") != window:
                    self.xdotool("windowfocus", window)
                    return False
                return True

            wait_for(focused, 30, f"the keyboard focus on window {window}")
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.3)

    def close(self):
        self.server.terminate()
        self.server.wait()


class Line:
    """The board's end of the line: the master of a pseudo-terminal, read as
    bytes arrive and stamped with their arrival time."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.slave_path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)

    def read_for(self, seconds):
        """(time, bytes) for every read within the next seconds."""
        chunks = []
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return chunks
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    data = os.read(self.master, 4096)
                except BlockingIOError:
                    continue
                chunks.append((time.monotonic(), data))

    def hang_up(self):
        os.close(self.master)
        self.master = -1

    def close(self):
        if self.master >= 0:
            os.close(self.master)
        os.close(self.slave)


def process_cpu_seconds(pids):
    ticks = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


def wine_pids(prefix, only_panel=False):
    """The processes of this run's Wine (they carry its prefix), or only the
    panel's own."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if f"WINEPREFIX={prefix}".encode() not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                if only_panel and b"quintrel.exe" not in cmdline.read():
                    continue
            pids.append(int(entry))
        except OSError:
            pass
    return pids


def cadence(chunks, cpu_seconds, wine_cpu_seconds):
    """Figures of frames as the line saw them; a read holding more than one
    frame counts each at the read's time."""
    times = []
    for at, data in chunks:
        times += [at] * (len(data) // len(FRAME))
    periods = [b - a for a, b in zip(times, times[1:])]
    check(len(periods) >= 10, f"only {len(times)} frames to measure")
    span = times[-1] - times[0]
    mean = span / len(periods)
    jitter = sorted(abs(p - PERIOD) * 1000 for p in periods)
    # Slots of the 20 ms grid the span covers, less the frames that came: a
    # read that was late and took two frames does not count as a hole.
    missing = max(0, round(span / PERIOD) + 1 - len(times))
    return {
        "frames": len(times),
        "frames_per_second": round(len(periods) / span, 3),
        "mean_period_ms": round(mean * 1000, 4),
        "mean_period_error_percent": round(abs(mean - PERIOD) / PERIOD * 100, 4),
        "jitter_p50_ms": round(jitter[len(jitter) // 2], 3),
        "jitter_p99_ms": round(jitter[min(len(jitter) - 1, int(len(jitter) * 0.99))], 3),
        "jitter_max_ms": round(jitter[-1], 3),
        "frames_missing": missing,
        "cpu_per_frame_us": round(cpu_seconds / len(times) * 1e6, 1),
        "wine_cpu_per_frame_us": round(wine_cpu_seconds / len(times) * 1e6, 1),
    }


def end_wine(run):
    """Ends a run of private-dev.sh started in a session of its own, and its
    Wine with it, wineserver and services included: they all live in the
    run's PID namespace, which SIGTERM to the run's process group empties.
    Returns once all of it has ended."""
    if run.returncode is None:
        try:
            os.killpg(run.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    run.wait()


def exit_by_menu(display, window, panel):
    display.keys(window, "alt+f", "x")
    try:
        code = panel.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure("File > Exit did not end the program")
    check(code == 0, f"the program ended with {code}")


def run(zip_path, seconds, adapter_at_com7):
    scratch = tempfile.mkdtemp(prefix="quintrel-wine-")
    try:
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(scratch)
        folder = os.path.join(scratch, os.path.splitext(os.path.basename(zip_path))[0])
        check(os.path.isfile(os.path.join(folder, "quintrel.exe")), "the zip holds no quintrel.exe")
        return run_panel(folder, os.path.join(scratch, "prefix"), scratch, seconds, adapter_at_com7)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run_panel(folder, prefix, scratch, seconds, adapter_at_com7=False):
    """Runs folder's quintrel.exe through the checks told at the top, in the
    Wine prefix (made if it is new), with Wine's log in scratch; returns the
    cadence figures."""
    display = line = panel = wine_log = None
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEPREFIX=prefix,
               WINE=WINE, WINESERVER=WINESERVER)
    try:
        wine_log = open(os.path.join(scratch, "wine.log"), "w+")
        line = Line()
        display = Display()
        env["DISPLAY"] = display.name
        # Wine, wineserver included, runs where /dev/ttyS0 (COM1) is our
        # pseudo-terminal and no other serial device exists. As COM7 the
        # pseudo-terminal is reached by its own path, which Wine's search
        # for serial devices passes over: then Wine has no COM1..COM4.
        if adapter_at_com7:
            devices, env["COM7"] = [], line.slave_path
        else:
            devices = ["--com1", line.slave_path]
        ready_read, ready_write = os.pipe()
        panel = subprocess.Popen(
            [os.path.join(HERE, "private-dev.sh"), *devices, "--", "bash", "-c", START_WINE],
            cwd=folder, stdin=subprocess.DEVNULL, stdout=wine_log, stderr=subprocess.STDOUT,
            env=dict(env, READY_FD=str(ready_write)), pass_fds=(ready_write,), start_new_session=True)
        os.close(ready_write)

        def ended():
            check(panel.poll() is None, f"Wine ended with status {panel.returncode} before any window came")

        deadline = time.monotonic() + WINE_SETUP_SECONDS
        told = b""
        while not told:
            ended()
            ready, _, _ = select.select([ready_read], [], [], 0.5)
            if ready:
                told = os.read(ready_read, 16)
                if not told:
                    raise Failure(f"Wine ended with status {panel.wait()} before any window came")
            check(time.monotonic() < deadline, f"Wine's set-up did not finish within {WINE_SETUP_SECONDS} s")
        os.close(ready_read)

        def window_shown():
            ended()
            return display.windows_named(TITLE)

        windows = wait_for(window_shown, WINDOW_SECONDS, f'the window "{TITLE}"')
        check(len(windows) == 1, f'{len(windows)} windows titled "{TITLE}"')
        window = windows[0]
        check(line.read_for(1.0) == [], "bytes on the line before Connect")

        display.keys(window, "alt+p", "c")
        wait_for(lambda: display.title_of(window) == CONNECTED, 30, f'the title "{CONNECTED}"')

        # What came while the title was being read waits in the pty as one
        # lump: it counts for the bytes, not for the timing. On a busy
        # machine Wine may take a while to put the first write on the line.
        backlog = wait_for(lambda: line.read_for(0.1), 30, "the first frame")
        if adapter_at_com7:
            received = b"".join(data for _, data in backlog)
            while len(received) < len(FRAME) * 20:
                received += b"".join(data for _, data in wait_for(lambda: line.read_for(0.1), 30, "more frames"))
            frames, rest = divmod(len(received), len(FRAME))
            check(rest == 0 and received == FRAME * frames, "the line carried something other than whole frames")
            exit_by_menu(display, window, panel)
            panel = None
            return {"frames": frames}
        panel_pids, all_pids = wine_pids(prefix, only_panel=True), wine_pids(prefix)
        # Looking through /proc takes a while on a busy machine: what came
        # meanwhile is a lump too.
        backlog += line.read_for(0.05)
        cpu_before = process_cpu_seconds(panel_pids), process_cpu_seconds(all_pids)
        chunks = line.read_for(max(seconds, 3.0))
        cpu = process_cpu_seconds(panel_pids) - cpu_before[0]
        wine_cpu = process_cpu_seconds(all_pids) - cpu_before[1]
        received = b"".join(data for _, data in backlog + chunks)
        check(len(received) >= len(FRAME) * 100, f"{len(received)} bytes in 3 s")
        # Whole frames only; a read that was cut short ends its burst early.
        frames, rest = divmod(len(received), len(FRAME))
        check(rest == 0 and received == FRAME * frames, "the line carried something other than whole frames")
        for _, data in chunks:
            check(len(data) % len(FRAME) == 0, f"a burst of {len(data)} bytes")
        figures = cadence(chunks, cpu, wine_cpu)
        if os.environ.get("QUINTREL_E2E_DUMP"):
            with open(os.environ["QUINTREL_E2E_DUMP"], "w") as dump:
                for at, data in chunks:
                    dump.write(f"{at:.6f} {len(data)}\n")
        check(48.5 <= figures["frames_per_second"] <= 51.5, f'{figures["frames_per_second"]} frames per second')

        # The system menu runs a modal loop of Windows' own: frames go on.
        display.keys(window, "alt+space")
        line.read_for(0.5)  # what went out before the menu was open
        during = bytearray()

        def frames_during_menu():
            for _, data in line.read_for(0.1):
                during.extend(data)
            return len(during) >= len(FRAME) * 20

        wait_for(frames_during_menu, 30, "frames while the system menu is open")
        display.xdotool("key", "Escape")
        wait_for(lambda: display.title_of(window) == CONNECTED, 30, f'the title "{CONNECTED}" after the menu')

        line.hang_up()
        boxes = wait_for(lambda: display.windows_named(BOX_TITLE), 30, f'a warning "{BOX_TITLE}"')
        wait_for(lambda: display.title_of(window) == TITLE, 30,
                 f'the title "{TITLE}" again (it is "{display.title_of(window)}")')
        time.sleep(1.0)
        boxes = display.windows_named(BOX_TITLE)
        check(len(boxes) == 1, f'{len(boxes)} warnings titled "{BOX_TITLE}"')
        display.keys(boxes[0], "Return")
        wait_for(lambda: not display.windows_named(BOX_TITLE), 30, "the warning to close")

        exit_by_menu(display, window, panel)
        panel = None
        return figures
    except Failure:
        if display is not None:
            names = [display.title_of(w) for w in display.xdotool("search", "--name", ".").split()]
            print("windows on the display:", [n for n in names if n], file=sys.stderr)
        if wine_log is not None:
            wine_log.seek(0)
            print("Wine said:", wine_log.read()[-4000:], file=sys.stderr)
            print(subprocess.run(["ps", "-o", "pid,stat,etime,time,args", "-p",
                                  ",".join(map(str, wine_pids(prefix))) or "1"],
                                 capture_output=True, text=True).stdout, file=sys.stderr)
        raise
    finally:
        if panel is not None:
            end_wine(panel)
        if line is not None:
            line.close()
        if display is not None:
            display.close()
        if wine_log is not None:
            wine_log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--json")
    parser.add_argument("--adapter-at-com7", action="store_true")
    args = parser.parse_args()
    try:
        figures = run(args.zip, args.seconds, args.adapter_at_com7)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    for key, value in figures.items():
        print(f"{key}: {value}")
    if args.json:
        with open(args.json, "w") as out:
            json.dump(figures, out, indent=2)
    print("PASS: the Windows panel under Wine" + (", COM1 standing for COM7" if args.adapter_at_com7 else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
