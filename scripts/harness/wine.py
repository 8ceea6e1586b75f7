"""Wine for the Windows scripts: a Wine of its own in a private /dev
(private-dev.sh beside this file), started so that its desktop is up before
the panel, found by its prefix and ended whole."""

import os
import select
import signal
import time

from harness.waiting import Failure, check

HERE = os.path.dirname(os.path.realpath(__file__))
PRIVATE_DEV = os.path.join(HERE, "private-dev.sh")
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
# The panel's window titles, as a user reads them.
TITLE = "Quintrel "
CONNECTED = "Quintrel [Connected]"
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


def environment(prefix, **more):
    """This process's environment for a Wine at prefix: quiet, without the
    .NET and HTML parts it would offer to install."""
    return dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEPREFIX=prefix, WINE=WINE,
                WINESERVER=WINESERVER, **more)


def wait_until_ready(run, ready_read):
    """Waits until START_WINE, run by run, says "ready" on the pipe whose
    read end is ready_read (closed here)."""
    deadline = time.monotonic() + WINE_SETUP_SECONDS
    try:
        while True:
            check(run.poll() is None, f"Wine ended with status {run.returncode} before any window came")
            ready, _, _ = select.select([ready_read], [], [], 0.5)
            if ready:
                if not os.read(ready_read, 16):
                    raise Failure(f"Wine ended with status {run.wait()} before any window came")
                return
            check(time.monotonic() < deadline, f"Wine's set-up did not finish within {WINE_SETUP_SECONDS} s")
    finally:
        os.close(ready_read)


def wine_pids(prefix, program=None):
    """The processes of this run's Wine (they carry its prefix), or of one
    program in it."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if f"WINEPREFIX={prefix}".encode() not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                if program is not None and program.encode() not in cmdline.read().split(b"\0")[0]:
                    continue
            pids.append(int(entry))
        except OSError:
            pass
    return pids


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
