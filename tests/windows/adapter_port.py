#!/usr/bin/env python3
"""Runs a test program under Wine where the only serial port is an
adapter that Wine calls COM7, a pseudo-terminal whose far end this script
reads, and then checks that the one frame the test sent through item COM1
came out there, and nothing else; with --frames, that one or more whole
frames did, as the panel sends while connected.

    adapter_port.py WINE_RUN DLL_DIRS TEST_EXE [--frames]
"""

import os
import subprocess
import sys
import tty

# The frame with every output off and every servo centred.
FRAME = bytes([0x00] + [0x9A] * 8)
# A bound that only tells a hang from a slow machine.
RUN_SECONDS = 600


def read_all(master):
    received = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except BlockingIOError:
            return received
        if not chunk:
            return received
        received += chunk


def main():
    wine_run, dll_dirs, program = sys.argv[1:4]
    frames = sys.argv[4:] == ["--frames"]
    master, slave = os.openpty()
    try:
        tty.setraw(slave)
        os.set_blocking(master, False)
        try:
            test = subprocess.run(["bash", wine_run, dll_dirs, "--wine-port", "COM7", os.ttyname(slave), "--", program],
                                  timeout=RUN_SECONDS)
        except subprocess.TimeoutExpired:
            print(f"FAIL: the test did not end within {RUN_SECONDS} s", file=sys.stderr)
            return 1
        received = read_all(master)
    finally:
        os.close(master)
        os.close(slave)
    if test.returncode != 0:
        return test.returncode
    if frames and received and received == FRAME * (len(received) // len(FRAME)):
        print(f"PASS: item COM1's {len(received) // len(FRAME)} frames came out of COM7")
        return 0
    if received != FRAME:
        print(f"FAIL: COM7's far end got {received.hex(' ') or 'nothing'}, not {FRAME.hex(' ')}", file=sys.stderr)
        return 1
    print("PASS: item COM1's frame came out of COM7")
    return 0


if __name__ == "__main__":
    sys.exit(main())
