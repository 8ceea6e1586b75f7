#!/usr/bin/env python3
"""Runs tst_heldport.exe under Wine with COM1..COM3 on pseudo-terminals
whose far ends this script holds, and holds or frees COM1 and COM2 when the
test asks.

    held_port.py WINE_RUN DLL_DIRS TST_HELDPORT_EXE

Wine (8.0) lets any number of Windows programs open one COM port at once,
so a second panel in the same Wine is never refused. What Wine does refuse
stands in for it: COM1's terminal is held exclusively (TIOCEXCL), as Linux
serial programs hold theirs, and Wine answers "lock violation"; COM2's
device may not be opened at all, and Wine answers "access denied", which is
what Windows answers a second opener. Wine runs as an ordinary user's would
(private-dev.sh --unprivileged), since root opens through both.
"""

import fcntl
import os
import subprocess
import sys
import tempfile
import termios
import time
import tty

# A bound that only tells a hang from a slow machine.
RUN_SECONDS = 600


class Terminal:
    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def hold(com1, com2, held):
    fcntl.ioctl(com1.slave, termios.TIOCEXCL if held else termios.TIOCNXCL)
    os.chmod(com2.path, 0 if held else 0o600)


def main():
    wine_run, dll_dirs, program = sys.argv[1:4]
    terminals = [Terminal() for _ in range(3)]
    com1, com2, _ = terminals
    with tempfile.TemporaryDirectory(prefix="quintrel-held-") as control:
        state = "held"
        hold(com1, com2, True)
        with open(os.path.join(control, "now"), "w") as now:
            now.write(state)
        ports = []
        for n, terminal in enumerate(terminals, start=1):
            ports += ["--com", str(n), terminal.path]
        test = subprocess.Popen(["bash", wine_run, dll_dirs, *ports, "--unprivileged", "--", program,
                                 "--control", "Z:" + control.replace("/", "\\")])
        deadline = time.monotonic() + RUN_SECONDS
        try:
            while test.poll() is None:
                if time.monotonic() > deadline:
                    print(f"FAIL: the test did not end within {RUN_SECONDS} s", file=sys.stderr)
                    test.kill()
                    break
                try:
                    with open(os.path.join(control, "want")) as want:
                        wanted = want.read()
                except FileNotFoundError:
                    wanted = state
                if wanted != state and wanted in ("held", "free"):
                    state = wanted
                    hold(com1, com2, state == "held")
                    with open(os.path.join(control, "now.tmp"), "w") as now:
                        now.write(state)
                    os.replace(os.path.join(control, "now.tmp"), os.path.join(control, "now"))
                time.sleep(0.02)
        finally:
            test.wait()
            for terminal in terminals:
                terminal.close()
    return test.returncode


if __name__ == "__main__":
    sys.exit(main())
