#!/usr/bin/env python3
"""./run bench-windows: the Windows release's quintrel.exe under Wine, connected
from the keyboard on Xvfb, beside the bare Windows floor sender under the same
Wine in the same seconds, each with COM1 on a pseudo-terminal of its own (in
a private /dev and a Wine of its own, so each one's wineserver counts for it
alone). quintrel-bench-wine reads both lines and gives the figures.

    bench_windows.py ZIP FLOOR_EXE METER [--seconds N] [--json FILE]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True  # nothing left beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "scripts"))
from harness import wine  # noqa: E402
from harness.display import Display  # noqa: E402
from harness.line import Line  # noqa: E402
from harness.waiting import Failure, check, wait_for  # noqa: E402

# The floor needs no display: a fresh prefix, then the sender on COM1.
START_FLOOR = r"""
set -e
"$WINE" wineboot --init
exec "$WINE" "$FLOOR" COM1
"""


def say(what):
    print(f"bench-windows: {what}", file=sys.stderr, flush=True)


def run(args):
    scratch = tempfile.mkdtemp(prefix="quintrel-bench-wine-")
    display = panel = floor = log = None
    lines = []
    prefixes = {name: os.path.join(scratch, name, "prefix") for name in ("panel", "floor")}
    for prefix in prefixes.values():
        os.makedirs(os.path.dirname(prefix))
    try:
        with zipfile.ZipFile(args.zip) as archive:
            archive.extractall(os.path.join(scratch, "panel"))
        folder = os.path.join(scratch, "panel", os.path.splitext(os.path.basename(args.zip))[0])
        check(os.path.isfile(os.path.join(folder, "quintrel.exe")), "the zip holds no quintrel.exe")
        log = open(os.path.join(scratch, "wine.log"), "w+")
        panel_line, floor_line = Line(), Line()
        lines = [panel_line, floor_line]

        floor_env = wine.environment(prefixes["floor"], FLOOR=os.path.realpath(args.floor))
        floor_env.pop("DISPLAY", None)
        floor = subprocess.Popen(
            [wine.PRIVATE_DEV, "--com1", floor_line.slave_path, "--", "bash", "-c", START_FLOOR], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, env=floor_env,
            start_new_session=True)

        display = Display()
        ready_read, ready_write = os.pipe()
        panel = subprocess.Popen(
            [wine.PRIVATE_DEV, "--com1", panel_line.slave_path, "--", "bash", "-c", wine.START_WINE], cwd=folder, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            env=wine.environment(prefixes["panel"], DISPLAY=display.name, READY_FD=str(ready_write)),
            pass_fds=(ready_write,), start_new_session=True)
        os.close(ready_write)
        wine.wait_until_ready(panel, ready_read)
        say("the panel's Wine is up")

        window = wait_for(lambda: display.windows_named(wine.TITLE), wine.WINDOW_SECONDS,
                          f'the window "{wine.TITLE}"')[0]
        say("the panel's window is shown; connecting")
        display.keys(window, "alt+p", "c")
        wait_for(lambda: display.title_of(window) == wine.CONNECTED, 30, f'the title "{wine.CONNECTED}"')
        for line, name in ((panel_line, "the panel"), (floor_line, "the floor")):
            wait_for(lambda: line.read_for(0.1) or floor.poll() is not None, wine.WINE_SETUP_SECONDS,
                          f"the first frame of {name}")
            check(floor.poll() is None, f"the floor's Wine ended with status {floor.returncode}")

        say(f"both send; measuring for {args.seconds} s")
        panel_pid = wine.wine_pids(prefixes["panel"], "quintrel.exe")
        floor_pid = wine.wine_pids(prefixes["floor"], "quintrel-floor.exe")
        check(len(panel_pid) == 1 and len(floor_pid) == 1, "the senders' processes were not found")
        command = [args.meter, str(args.seconds), args.json or "-",
                   str(panel_line.master), str(panel_pid[0]), ",".join(map(str, wine.wine_pids(prefixes["panel"]))),
                   str(floor_line.master), str(floor_pid[0]), ",".join(map(str, wine.wine_pids(prefixes["floor"])))]
        meter = subprocess.run(command, pass_fds=(panel_line.master, floor_line.master))
        check(meter.returncode == 0, f"quintrel-bench-wine ended with {meter.returncode}")
        check(panel.poll() is None and floor.poll() is None, "a sender's Wine ended during the run")
    except Failure:
        if log is not None:
            log.seek(0)
            print("Wine said:", log.read()[-4000:], file=sys.stderr)
        raise
    finally:
        for process in (panel, floor):
            if process is not None:
                wine.end_wine(process)
        for line in lines:
            line.close()
        if display is not None:
            display.close()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("floor")
    parser.add_argument("meter")
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--json")
    args = parser.parse_args()
    try:
        run(args)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
