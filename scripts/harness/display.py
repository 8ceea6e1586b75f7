"""A private X display (Xvfb) and xdotool on it."""

import os
import re
import select
import subprocess
import time

from harness.waiting import check, wait_for


class Display:
    """A private Xvfb server. It does not reset when its last client goes,
    as it would between Wine's set-up and the panel, while xdotool comes and
    goes: a program that connects during a reset can find no display."""

    def __init__(self, screen="1024x768x24", dpi=None):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, *(["-dpi", str(dpi)] if dpi else []),
             "-nolisten", "tcp", "-noreset"],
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
        self.env = dict(os.environ, DISPLAY=self.name)

    def run(self, *argv):
        """A program's output on this display; nothing when it failed."""
        done = subprocess.run(argv, env=self.env, capture_output=True)
        return done.stdout if done.returncode == 0 else b""

    def xdotool(self, *args):
        return self.run("xdotool", *args).decode().rstrip("\n")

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
