#!/usr/bin/env python3
"""The Windows release's own quintrel.exe under Wine on Xvfb, driven from the
keyboard with COM1 on a pseudo-terminal whose master this script reads.

    zip_end_to_end.py ZIP [--adapter-at-com7]
    zip_end_to_end.py --installed FOLDER PREFIX

Checks what a user of the zip sees and what the board gets: the window
"Quintrel ", nothing on the line before Connect, Alt+P then C connects and the
title says so, whole frames 00 9A x8 at 50 per second, the far end going away
gives "Quintrel " again and one "Quintrel Demo" warning, and File > Exit ends
the program. How steady the frames come is the bench's to measure
(./run bench-windows); here they come at about 50 a second.

With --installed the same checks run on the quintrel.exe in FOLDER, in the
Wine prefix PREFIX where it was installed.

With --adapter-at-com7 the pseudo-terminal is an adapter that Windows calls
COM7, and Windows has no COM1..COM4: item COM1 stands for COM7, so Alt+P then
C connects to it, whole frames arrive, and File > Exit ends the program.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.dont_write_bytecode = True  # nothing left beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "scripts"))
from harness.display import Display  # noqa: E402
from harness.line import Line  # noqa: E402
from harness.waiting import Failure, check, wait_for  # noqa: E402
from harness.wine import (CONNECTED, PRIVATE_DEV, START_WINE, TITLE, WINDOW_SECONDS, end_wine,  # noqa: E402
                          environment, wait_until_ready, wine_pids)

FRAME = bytes([0x00] + [0x9A] * 8)
BOX_TITLE = "Quintrel Demo"
MEASURED_SECONDS = 3.0


def exit_by_menu(display, window, panel):
    display.keys(window, "alt+f", "x")
    try:
        code = panel.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure("File > Exit did not end the program")
    check(code == 0, f"the program ended with {code}")


def run(zip_path, adapter_at_com7):
    scratch = tempfile.mkdtemp(prefix="quintrel-wine-")
    try:
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(scratch)
        folder = os.path.join(scratch, os.path.splitext(os.path.basename(zip_path))[0])
        check(os.path.isfile(os.path.join(folder, "quintrel.exe")), "the zip holds no quintrel.exe")
        return run_panel(folder, os.path.join(scratch, "prefix"), scratch, adapter_at_com7)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run_panel(folder, prefix, scratch, adapter_at_com7=False):
    """Runs folder's quintrel.exe through the checks told at the top, in the
    Wine prefix (made if it is new), with Wine's log in scratch; returns the
    frames it counted."""
    display = line = panel = wine_log = None
    env = environment(prefix)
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
            [PRIVATE_DEV, *devices, "--", "bash", "-c", START_WINE],
            cwd=folder, stdin=subprocess.DEVNULL, stdout=wine_log, stderr=subprocess.STDOUT,
            env=dict(env, READY_FD=str(ready_write)), pass_fds=(ready_write,), start_new_session=True)
        os.close(ready_write)
        wait_until_ready(panel, ready_read)

        def ended():
            check(panel.poll() is None, f"Wine ended with status {panel.returncode} before any window came")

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
        # What came while the first frame was awaited is a lump too.
        backlog += line.read_for(0.05)
        chunks = line.read_for(MEASURED_SECONDS)
        received = b"".join(data for _, data in backlog + chunks)
        check(len(received) >= len(FRAME) * 100, f"{len(received)} bytes in {MEASURED_SECONDS} s")
        # Whole frames only; a read that was cut short ends its burst early.
        frames, rest = divmod(len(received), len(FRAME))
        check(rest == 0 and received == FRAME * frames, "the line carried something other than whole frames")
        for _, data in chunks:
            check(len(data) % len(FRAME) == 0, f"a burst of {len(data)} bytes")
        timed = sum(len(data) for _, data in chunks) // len(FRAME)
        span = chunks[-1][0] - chunks[0][0]
        check(48.5 <= (timed - 1) / span <= 51.5, f"{(timed - 1) / span:.2f} frames per second")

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
        return {"frames": frames}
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
    parser.add_argument("zip", nargs="?")
    parser.add_argument("--adapter-at-com7", action="store_true")
    parser.add_argument("--installed", nargs=2, metavar=("FOLDER", "PREFIX"))
    args = parser.parse_args()
    try:
        if args.installed:
            scratch = tempfile.mkdtemp(prefix="quintrel-wine-")
            try:
                figures = run_panel(args.installed[0], args.installed[1], scratch)
            finally:
                shutil.rmtree(scratch, ignore_errors=True)
        else:
            figures = run(args.zip, args.adapter_at_com7)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print(f"frames: {figures['frames']}")
    print("PASS: the Windows panel under Wine" + (", COM1 standing for COM7" if args.adapter_at_com7 else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
