"""A private desktop with the Orca screen reader, whose speech goes to a log:
an X display of its own, the accessibility bus, a window manager, Orca and
the panel. Runs inside its own D-Bus session (dbus-run-session)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# A phrase may run over several lines of the log.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\[?\{'established'", re.S)
# Generous: the machine may be busy; each wait ends as soon as the phrase is there.
WAIT_SECONDS = 60
# Between keys, as a person types; Orca drops keys that come too fast.
KEY_PACE_SECONDS = 0.4
CHORD_PACE_SECONDS = 0.15


class Failure(Exception):
    pass


class Session:
    def __init__(self, panel, panel_args=(), explore=False):
        self.explore = explore
        self.home = tempfile.mkdtemp(prefix="quintrel-orca-")
        self.processes = []
        self.env = dict(os.environ)
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        LANG="C.UTF-8", LC_ALL="C.UTF-8", GTK_MODULES="gail:atk-bridge",
                        NO_AT_BRIDGE="0", QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_ACCESSIBILITY", None)
        try:
            self._start(panel, panel_args)
        except BaseException:
            self.close()
            raise

    def _start(self, panel, panel_args):
        self._start_display()
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility", "true"],
                       env=self.env, check=False, stderr=subprocess.DEVNULL)
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self._spawn(["openbox", "--sm-disable"])
        self.log_path = os.path.join(self.home, "orca.log")
        self._spawn(["/usr/bin/python3", os.path.join(HERE, "orca-wrap.py"), "-u", os.path.join(self.home, "orca-prefs"),
                     "--debug-file", self.log_path])
        self.wait_for("Screen reader on.", since=0, raw=True)
        # An Orca started anywhere else on this machine refuses to start beside a process of this user
        # named "orca" (it asks pgrep): this session's must take no such name.
        named = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                               text=True).stdout.split()
        if named:
            raise Failure("this session's Orca is named orca (%s): an Orca started elsewhere would refuse to" % named)
        panel_env = dict(self.env)
        if "ASAN_OPTIONS" in panel_env:
            # The leak checker's full stacks, through Qt's frames, so that tests/lsan.supp can name the
            # screen reader bridge's key event copies.
            panel_env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        self.panel = self._spawn([panel, *panel_args], stdin=subprocess.PIPE, env=panel_env)

    def _start_display(self):
        # A cookie of its own, so that no other program on this machine can send it keys.
        cookie = os.urandom(16).hex()
        server_auth = os.path.join(self.home, "server.auth")
        open(server_auth, "w").close()
        subprocess.run(["xauth", "-q", "-f", server_auth, "add", ":0", ".", cookie], check=True)
        read_end, write_end = os.pipe()
        # No reset when the last client goes: the bus launcher and xdotool come and go while openbox and Orca
        # start, and a program that connects during a reset finds no display.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-auth", server_auth, "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_end,), env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env["XAUTHORITY"] = os.path.join(self.home, "client.auth")
        open(self.env["XAUTHORITY"], "w").close()
        subprocess.run(["xauth", "-q", "-f", self.env["XAUTHORITY"], "add", self.env["DISPLAY"], ".", cookie], check=True)

    def _spawn(self, command, **options):
        options.setdefault("env", self.env)
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(self.home, os.path.basename(command[0]) + ".err"), "w"),
                                   **options)
        self.processes.append(process)
        return process

    def log(self):
        if not os.path.exists(self.log_path):
            return ""
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def spoken(self, since):
        return [" ".join(m.group(1).split()) for m in SPEECH.finditer(self.log()[since:])]

    def mark(self):
        return len(self.log())

    def wait_for(self, phrases, since, raw=False, timeout=WAIT_SECONDS):
        """Waits until Orca has said every phrase (substrings, in any order) after the mark."""
        if isinstance(phrases, str):
            phrases = [phrases]
        deadline = time.monotonic() + timeout
        while True:
            heard = self.log()[since:] if raw else " | ".join(self.spoken(since))
            missing = [p for p in phrases if p not in heard]
            if not missing:
                return heard
            if time.monotonic() > deadline:
                raise Failure("Orca never said %r; it said: %r" % (missing, heard if not raw else heard[-2000:]))
            if any(p.poll() is not None for p in self.processes):
                dead = ["%s (status %s)" % (p.args[0], p.returncode) for p in self.processes if p.poll() is not None]
                raise Failure("%s ended; Orca said: %r" % (dead, " | ".join(self.spoken(since))))
            time.sleep(0.05)

    def hold(self, key, until):
        """Holds a key down, as a hand does, until the raw log holds the text: the key repeats meanwhile."""
        since = self.mark()
        self.xdotool("keydown", key)
        try:
            self.wait_for(until, since, raw=True)
        finally:
            self.xdotool("keyup", key)

    def activate(self, title):
        """Waits until the window manager has given the window with this title the keyboard, asking it to."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            active = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=self.env,
                                    capture_output=True, text=True).stdout.rstrip("\n")
            if active == title:
                return
            if time.monotonic() > deadline:
                raise Failure("the window %r never became active (active: %r)" % (title, active))
            subprocess.run(["xdotool", "search", "--name", "^%s$" % re.sub(r"([][().*+?^$|\\{}])", r"\\\1", title), "windowactivate"],
                           env=self.env, capture_output=True)
            time.sleep(0.2)

    def key(self, keys, expect=(), absent=()):
        """Presses keys, one xdotool key name after another, and waits until Orca has said what was expected."""
        since = self.mark()
        for key in keys.split():
            # A chord as a hand plays it: the modifiers go down a moment before the key. Pressed all at once, the
            # toolkit may see Alt pressed and released on its own after Alt+P, which closes the menu again.
            *modifiers, last = key.split("+")
            for modifier in modifiers:
                self.xdotool("keydown", modifier)
                time.sleep(CHORD_PACE_SECONDS)
            self.xdotool("key", last)
            for modifier in reversed(modifiers):
                time.sleep(CHORD_PACE_SECONDS)
                self.xdotool("keyup", modifier)
            time.sleep(KEY_PACE_SECONDS)
        if self.explore:
            time.sleep(2)
            print("%-28s %s" % (keys, " | ".join(self.spoken(since))), flush=True)
            return ""
        heard = self.wait_for(list(expect), since)
        for phrase in absent:
            if phrase in heard:
                raise Failure("after %s Orca said %r, which it must not: %r" % (keys, phrase, heard))
        print("%-28s %s" % (keys, heard), flush=True)
        return heard

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True)

    def tell_panel(self, line):
        self.panel.stdin.write((line + "\n").encode())
        self.panel.stdin.flush()

    def _last_words(self):
        """The end of what the panel wrote on stderr (a sanitizer's report, say)."""
        path = os.path.join(self.home, os.path.basename(self.panel.args[0]) + ".err")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as err:
            lines = err.read().splitlines()[-60:]
        return "".join("\n  " + line for line in lines)

    def end_panel(self):
        """Ends the panel as the session's end does, with SIGTERM: it closes the normal way, its port too."""
        self.panel.terminate()
        try:
            code = self.panel.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("the panel did not end on SIGTERM")
        if code != 0:
            raise Failure("the panel ended on SIGTERM with status %d%s" % (code, self._last_words()))
        locks = os.listdir("/var/lock") if os.path.isdir("/var/lock") else []
        left = [name for name in locks if name.startswith("LCK..")]
        if left:
            raise Failure("the panel left %s in /var/lock" % left)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if os.environ.get("QUINTREL_ORCA_KEEP"):
            print("kept " + self.home)
        else:
            shutil.rmtree(self.home, ignore_errors=True)
