#!/usr/bin/env python3
"""A Windows program's window under Wine on a private Xvfb, at the DPI that
Wine's LogPixels sets, in a fresh prefix where no serial device exists.

    wine_window.py test DPI DLL_DIRS PROGRAM.exe [ARGS...]
        runs a QtTest program there and shows its log; its status is ours
    wine_window.py shoot DPI PROGRAM.exe PICTURE.png
        starts the program (the DLLs beside it), waits for its window
        on a desktop of Wine's own and saves what the screen shows of it,
        frame included

Wine reads LogPixels (HKCU\\Control Panel\\Desktop) as the screen's DPI when
a program starts, and Qt scales its windows by it, as Windows' own display
scaling would.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "scripts"))
from harness.display import Display  # noqa: E402
from harness.waiting import Failure, check  # noqa: E402
from harness.wine import PRIVATE_DEV, WINE, WINESERVER, end_wine  # noqa: E402

HERE = os.path.dirname(os.path.realpath(__file__))
# Wine made ready as in harness/wine.py: the prefix, its services given
# time, the DPI, and Wine's desktop up before the program, which otherwise
# may come up without a display driver on a busy machine. With FRAMED
# (WIDTHxHEIGHT) the desktop is a window of Wine's own that frames the
# program's windows as Windows does, and it starts the program itself.
START_WINE = r"""
set -e
"$WINE" wineboot --init
"$WINE" 'C:\windows\system32\reg.exe' add 'HKLM\System\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_DWORD /d 300000 /f >/dev/null
"$WINE" 'C:\windows\system32\reg.exe' add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$DPI" /f >/dev/null
# Wine's own fonts (Tahoma for the dialog font, Marlett for the caption
# buttons), which this Wine does not find where Debian puts them.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
"$WINESERVER" -w
: >"$READY"
if [ -n "$FRAMED" ]; then
  exec "$WINE" 'C:\windows\system32\explorer.exe' "/desktop=Quintrel,$FRAMED" "$@"
fi
mkfifo "$TMPDIR/never"
exec 4<>"$TMPDIR/never"
"$WINE" 'C:\windows\system32\explorer.exe' /desktop 'C:\windows\system32\cmd.exe' /c "set /p line=" <&4 >/dev/null 2>&1 &
until xdotool search --class explorer.exe >/dev/null 2>&1; do sleep 0.1; done
exec 4>&-
exec "$WINE" "$@"
"""
# Room for the window at 192 DPI, so that it is laid out as designed.
SCREEN = "1600x1200x24"
# Generous bounds that only tell a hang from a slow machine.
RUN_SECONDS = 400
WINDOW_SECONDS = 120


def to_windows(path):
    return "Z:" + path.replace("/", "\\")


def start(display, scratch, dpi, dll_dirs, program, args, log, framed=""):
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               WINEPREFIX=os.path.join(scratch, "prefix"), WINE=WINE, WINESERVER=WINESERVER,
               DISPLAY=display.name, DPI=str(dpi), FRAMED=framed, READY=os.path.join(scratch, "ready"),
               WINEPATH=";".join(to_windows(d) for d in dll_dirs))
    for name in [n for n in env if n.startswith("QT_")]:
        del env[name]
    return subprocess.Popen([PRIVATE_DEV, "--", "bash", "-c", START_WINE, "start",
                             os.path.basename(program), *args], cwd=os.path.dirname(program), stdin=subprocess.DEVNULL,
                            stdout=log, stderr=subprocess.STDOUT, env=env, start_new_session=True)


def test(dpi, dll_dirs, program, args):
    scratch = tempfile.mkdtemp(prefix="quintrel-dpi-")
    display = Display(SCREEN)
    test_log = os.path.join(scratch, "test-log.txt")
    wine = None
    try:
        with open(os.path.join(scratch, "wine.log"), "w+") as wine_log:
            wine = start(display, scratch, dpi, dll_dirs.split(":"), program,
                         [*args, "-o", to_windows(test_log) + ",txt"], wine_log)
            try:
                status = wine.wait(timeout=RUN_SECONDS)
            except subprocess.TimeoutExpired:
                status = 1
                print(f"FAIL: the test did not end within {RUN_SECONDS} s", file=sys.stderr)
                end_wine(wine)
            if os.path.exists(test_log):
                with open(test_log) as log:
                    print(log.read())
            else:
                wine_log.seek(0)
                print("The test left no log; Wine said:", wine_log.read()[-4000:])
                status = status or 1
            return status
    finally:
        if wine is not None:
            end_wine(wine)
        display.close()
        shutil.rmtree(scratch, ignore_errors=True)


def shoot(dpi, program, picture):
    scratch = tempfile.mkdtemp(prefix="quintrel-dpi-")
    display = Display(SCREEN)
    env = dict(os.environ, DISPLAY=display.name)

    def grab():
        """The screen, cut down to what stands on Wine's desktop."""
        screen = subprocess.run(["import", "-window", "root", "png:-"], env=env, capture_output=True).stdout
        return subprocess.run(["convert", "png:-", "-trim", "+repage", "-strip", "-define",
                               "png:exclude-chunks=date,time", "png:-"], input=screen, capture_output=True).stdout

    def size(png):
        return struct.unpack(">II", png[16:24]) if len(png) > 24 else (0, 0)

    wine = None
    try:
        with open(os.path.join(scratch, "wine.log"), "w+") as wine_log:
            # On a desktop of Wine's own, which frames its windows as Windows does.
            wine = start(display, scratch, dpi, [], program, [], wine_log, framed=SCREEN.rsplit("x", 1)[0])
            # Once Wine is set up, the window is painted when two grabs a
            # moment apart agree.
            last = b""
            deadline = time.monotonic() + WINDOW_SECONDS
            while True:
                check(time.monotonic() < deadline, f"no window on Wine's desktop within {WINDOW_SECONDS} s")
                time.sleep(1)
                now = grab() if os.path.exists(os.path.join(scratch, "ready")) else b""
                if now and now == last and size(now)[0] > 1:
                    break
                last = now
            with open(picture, "wb") as out:
                out.write(now)
            print(f"wrote {picture}: {size(now)[0]} x {size(now)[1]}")
    finally:
        if wine is not None:
            end_wine(wine)
        display.close()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    mode, dpi = sys.argv[1], int(sys.argv[2])
    try:
        if mode == "test":
            return test(dpi, sys.argv[3], os.path.realpath(sys.argv[4]), sys.argv[5:])
        if mode == "shoot":
            shoot(dpi, os.path.realpath(sys.argv[3]), sys.argv[4])
            return 0
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
