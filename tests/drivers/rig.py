#!/usr/bin/env python3
"""Boots the driver tests' QEMU guest and runs test programs inside it, on the
guest kernel's own serial drivers, while this side holds their far ends.

    rig.py CACHE_DIR [--as WHO PROGRAM [ARG...]]...

WHO is "root", "user" (nobody, in no group) or "user+GROUP". Each program runs
in the guest, in the host's root (read-only) with the guest's own /dev, /proc,
/sys, an empty /tmp and /run, and Debian's udev; its output is printed here,
the guest's console only when something failed. The rig fails when any
program does.

The guest has an FTDI USB serial adapter (QEMU's usb-serial, id "ftdi") and
two 16550 UARTs, and a second adapter (id "ftdi2") waits to be plugged in;
their far ends are pseudo-terminals, named here "u1" and "u2" (the adapters),
"s0" and "s1" (ttyS0, ttyS1). QEMU makes those of u1, u2 and s0; that
of s1 is made here and QEMU writes to its slave as to a serial device, so
this side can stop it taking bytes, as a far end whose flow control holds
the line. The programs ask this side for what only it can do on their
channel "rig.host", one line each way:
    take NAME     -> {"chunks": [[SECONDS, HEX], ...]}: what the far end
                     received since the last take or clear, with when
    clear NAME    -> {}: forget what it received
    hold NAME     -> {}: the far end takes no more bytes (s1 only)
    release NAME  -> {}: it takes bytes again
    unplug ID     -> {}: QMP device_del, once the guest has let it go
    plug ID       -> {}: QMP device_add of the same device again
A failure answers {"error": TEXT}.

Without QUINTREL_DRIVER_TESTS=1 it does nothing and exits 77. Without
programs it only makes the guest. Where QEMU or the guest's parts are
missing it says so and exits 77, or fails when CI=true. No step opens a
serial device of this machine: the far ends are the pseudo-terminals QEMU
names, and the guest's /dev hides this machine's.
"""

import ctypes
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty

HERE = os.path.dirname(os.path.realpath(__file__))
QEMU = "qemu-system-x86_64"
SKIP = 77
# Generous bounds: they only tell a hang from a slow, loaded machine.
START_SECONDS = 60
BOOT_SECONDS = 300
RUN_SECONDS = 600
QMP_SECONDS = 120
FAR_ENDS = ["u1", "u2", "s0", "s1"]
# The far end that can be held, made here: QEMU's own pseudo-terminals take
# some 18 KB before they refuse. Only a UART can be held alone: refused,
# QEMU's USB adapter waits with the whole guest stopped.
HELD_FAR_END = "s1"
# The devices that can be unplugged and plugged again, by id.
PLUGGABLE = {
    "ftdi": {"driver": "usb-serial", "id": "ftdi", "chardev": "u1", "bus": "xhci.0", "serial": "FT4XK2"},
    "ftdi2": {"driver": "usb-serial", "id": "ftdi2", "chardev": "u2", "bus": "xhci.0", "serial": "FT9QP0"},
}
# An ordinary user: nobody, in its own group alone unless told more.
AS_USER = ["setpriv", "--reuid=nobody", "--regid=nogroup"]


class Failure(Exception):
    pass


class Unavailable(Exception):
    pass


def deadline_after(seconds):
    return time.monotonic() + seconds


def wait_for(predicate, seconds, what, process=None):
    deadline = deadline_after(seconds)
    while True:
        value = predicate()
        if value:
            return value
        if process is not None and process.poll() is not None:
            raise Failure(f"QEMU ended with status {process.returncode} while waiting for {what}")
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {seconds} s waiting for {what}")
        time.sleep(0.02)


class LineChannel:
    """One line-based stream socket."""

    def __init__(self, path, process):
        def connected():
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(path)
                return sock
            except OSError:
                return None
        self.sock = wait_for(connected, START_SECONDS, f"QEMU's socket {path}", process)
        self.buffer = b""

    def send(self, line):
        self.sock.sendall(line.encode() + b"\n")

    def _fill_until(self, enough, deadline):
        while not enough():
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure("timed out reading from the guest")
            ready, _, _ = select.select([self.sock], [], [], remaining)
            if ready:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise Failure("the guest closed its channel")
                self.buffer += chunk

    def read_exactly(self, length, deadline):
        self._fill_until(lambda: len(self.buffer) >= length, deadline)
        data, self.buffer = self.buffer[:length], self.buffer[length:]
        return data

    def read_line(self, deadline):
        self._fill_until(lambda: b"\n" in self.buffer, deadline)
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode(errors="replace")


class Qmp:
    def __init__(self, path, process):
        self.channel = LineChannel(path, process)
        self.events = []
        self.lock = threading.Lock()
        self.channel.read_line(deadline_after(QMP_SECONDS))  # the greeting
        self.execute("qmp_capabilities")

    def execute(self, command, **arguments):
        with self.lock:
            message = {"execute": command}
            if arguments:
                message["arguments"] = arguments
            self.channel.send(json.dumps(message))
            deadline = deadline_after(QMP_SECONDS)
            while True:
                reply = json.loads(self.channel.read_line(deadline))
                if "event" in reply:
                    self.events.append(reply)
                elif "error" in reply:
                    raise Failure(f"QMP {command}: {reply['error'].get('desc')}")
                elif "return" in reply:
                    return reply["return"]

    def wait_event(self, name, device_id, seconds):
        deadline = deadline_after(seconds)
        while True:
            with self.lock:
                for event in self.events:
                    if event["event"] == name and event.get("data", {}).get("device") == device_id:
                        self.events.remove(event)
                        return
                ready, _, _ = select.select([self.channel.sock], [], [], 0.05)
                if ready or self.channel.buffer:
                    line = self.channel.read_line(deadline)
                    self.events.append(json.loads(line))
            if time.monotonic() > deadline:
                raise Failure(f"no QMP {name} for {device_id} within {seconds} s")


class FarEnd:
    """The host side of a far end's pseudo-terminal: everything it gets is
    kept with the time it came."""

    def __init__(self, fd):
        self.fd = fd
        tty.setraw(self.fd)
        self.lock = threading.Lock()
        self.chunks = []
        self.stopped = False
        self.thread = threading.Thread(target=self.read_on, daemon=True)
        self.thread.start()

    def read_on(self):
        while not self.stopped:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            except OSError:
                return
            with self.lock:
                self.chunks.append((time.monotonic(), data))

    def take(self):
        with self.lock:
            chunks, self.chunks = self.chunks, []
        return chunks

    def close(self):
        self.stopped = True
        self.thread.join()
        os.close(self.fd)


class HeldLine:
    """A pseudo-terminal whose slave QEMU opens as a serial device. Its output
    suspended (tcflow), the slave takes no byte more and QEMU's UART holds
    what it has, as a UART whose far end holds the line does."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)

    def hold(self, held):
        termios.tcflow(self.slave, termios.TCOOFF if held else termios.TCOON)


class Guest:
    def __init__(self, kernel, initramfs, udev, keep, folder, log_path):
        self.folder = folder
        self.held = HeldLine()
        sockets = {name: os.path.join(folder, name + ".sock") for name in ["qmp", "ctl", "host"]}
        command = [
            QEMU, "-accel", "tcg", "-cpu", "max", "-m", "1024", "-smp", "2",
            "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot", "-S",
            "-kernel", kernel, "-initrd", initramfs,
            "-append", f"console=hvc0 quiet loglevel=4 panic=-1 rig.udev={udev} rig.keep={','.join(keep)}",
            "-qmp", f"unix:{sockets['qmp']},server=on,wait=off",
            "-device", "virtio-serial-pci,id=virtio-serial",
            "-chardev", f"file,id=console,path={log_path}", "-device", "virtconsole,chardev=console",
            "-chardev", f"socket,id=ctl,path={sockets['ctl']},server=on,wait=off",
            "-device", "virtserialport,chardev=ctl,name=rig.ctl",
            "-chardev", f"socket,id=host,path={sockets['host']},server=on,wait=off",
            "-device", "virtserialport,chardev=host,name=rig.host",
            "-chardev", "pty,id=s0", "-serial", "chardev:s0",
            "-chardev", f"serial,id=s1,path={os.ttyname(self.held.slave)}", "-serial", "chardev:s1",
            "-device", "qemu-xhci,id=xhci",
            "-chardev", "pty,id=u1", "-device", ",".join(f"{k}={v}" for k, v in PLUGGABLE["ftdi"].items()),
            "-chardev", "pty,id=u2",
            "-virtfs", "local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap",
        ]
        self.stderr = open(os.path.join(folder, "qemu.stderr"), "w+")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.stderr,
                                        stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        self.started = time.monotonic()
        self.far_ends = {}
        self.sockets = sockets

    def boot(self):
        sockets = self.sockets
        self.qmp = Qmp(sockets["qmp"], self.process)
        for chardev in self.qmp.execute("query-chardev"):
            if chardev["label"] in FAR_ENDS and chardev["filename"].startswith("pty:"):
                path = chardev["filename"][len("pty:"):]
                self.far_ends[chardev["label"]] = FarEnd(os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK))
        self.far_ends[HELD_FAR_END] = FarEnd(self.held.master)
        if sorted(self.far_ends) != sorted(FAR_ENDS):
            raise Failure(f"QEMU gave pseudo-terminals for {sorted(self.far_ends)} only")
        self.ctl = LineChannel(sockets["ctl"], self.process)
        self.host = LineChannel(sockets["host"], self.process)
        self.serving = threading.Thread(target=self.serve, daemon=True)
        self.serving.start()
        self.qmp.execute("cont")
        ready = self.ctl.read_line(deadline_after(BOOT_SECONDS))
        self.boot_seconds = time.monotonic() - self.started
        if not ready.startswith("ready"):
            raise Failure(f"the guest said {ready!r} instead of ready")

    def serve(self):
        while self.process.poll() is None:
            try:
                request = self.host.read_line(deadline_after(3600))
            except Failure:
                return
            try:
                answer = self.answer(request.split())
            except (Failure, KeyError, IndexError, OSError) as error:
                answer = {"error": f"{request}: {error}"}
            self.host.send(json.dumps(answer))

    def answer(self, words):
        verb = words[0]
        if verb == "take":
            return {"chunks": [[at - self.started, data.hex()] for at, data in self.far_ends[words[1]].take()]}
        if verb == "clear":
            self.far_ends[words[1]].take()
            return {}
        if verb in ("hold", "release"):
            if words[1] != HELD_FAR_END:
                raise Failure(f"only {HELD_FAR_END} can be held")
            self.held.hold(verb == "hold")
            return {}
        if verb == "unplug":
            self.qmp.execute("device_del", id=words[1])
            self.qmp.wait_event("DEVICE_DELETED", words[1], QMP_SECONDS)
            return {}
        if verb == "plug":
            self.qmp.execute("device_add", **PLUGGABLE[words[1]])
            return {}
        raise Failure(f"no such request {verb}")

    def run(self, who, argv):
        environment = ["env", "-i", "PATH=/usr/bin:/bin", "HOME=/tmp", "LANG=C.UTF-8", "QT_QPA_PLATFORM=offscreen"]
        if who == "root":
            as_who = []
        elif who == "user":
            as_who = AS_USER + ["--clear-groups"]
        elif who.startswith("user+"):
            as_who = AS_USER + ["--groups=" + who[len("user+"):]]
        else:
            raise Failure(f"no such user {who}")
        command = "cd /tmp && exec " + " ".join(shell_quote(word) for word in environment + as_who + argv)
        self.ctl.send("run " + command)
        deadline = deadline_after(RUN_SECONDS)
        verdict = self.ctl.read_line(deadline).split()
        if len(verdict) != 3 or verdict[0] != "exit":
            raise Failure(f"the guest said {' '.join(verdict)!r} instead of how the program ended")
        output = self.ctl.read_exactly(int(verdict[2]), deadline)
        return int(verdict[1]), output.decode(errors="replace")

    def stop(self):
        try:
            self.held.hold(False)
            self.ctl.send("quit")
            self.process.wait(timeout=30)
        except (OSError, Failure, subprocess.TimeoutExpired, AttributeError):
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for far_end in self.far_ends.values():
            far_end.close()
        os.close(self.held.slave)


def die_with_parent():
    """QEMU ends with the rig, however the rig ends (a test's timeout, ^C)."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def shell_quote(word):
    if word and all(c.isalnum() or c in "-_./:=+,@%" for c in word):
        return word
    return "'" + word.replace("'", "'\\''") + "'"


def parse(arguments):
    if not arguments:
        raise Failure("usage: rig.py CACHE_DIR [--as WHO PROGRAM [ARG...]]...")
    cache, runs = arguments[0], []
    for word in arguments[1:]:
        if word == "--as":
            runs.append([])
        elif not runs:
            raise Failure(f"{word}: runs start with --as WHO")
        else:
            runs[-1].append(word)
    for run in runs:
        if len(run) < 2:
            raise Failure("--as needs WHO and a program")
    # The guest sees this machine's root: paths must be whole.
    return os.path.abspath(cache), [(run[0], [os.path.abspath(run[1])] + run[2:]) for run in runs]


def guest_parts(cache):
    if shutil.which(QEMU) is None:
        raise Unavailable(f"no {QEMU} here (scripts/install-deps.sh drivers installs it)")
    made = subprocess.run([sys.executable, os.path.join(HERE, "guest_image.py"), cache], capture_output=True,
                          text=True)
    if made.returncode == SKIP:
        raise Unavailable(made.stderr.strip())
    if made.returncode != 0:
        raise Failure(f"the guest could not be made:\n{made.stderr}")
    return made.stdout.split()


def main():
    if os.environ.get("QUINTREL_DRIVER_TESTS") != "1":
        print("The driver tests boot a guest: they run with ./run test-drivers", file=sys.stderr)
        return SKIP
    try:
        cache, runs = parse(sys.argv[1:])
        kernel, initramfs, udev = guest_parts(cache)
        if not runs:
            print(f"guest: {kernel} {initramfs} {udev}")
            return 0
    except Unavailable as reason:
        if os.environ.get("CI") == "true":
            print(f"FAIL: the driver tests cannot run: {reason}", file=sys.stderr)
            return 1
        print(f"DRIVER TESTS NOT RUN: {reason}", file=sys.stderr)
        return SKIP
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1

    folder = tempfile.mkdtemp(prefix="quintrel-guest-")
    log_path = os.path.join(folder, "console.log")
    guest = None
    failed = False
    try:
        # The programs' folders stay in view under the guest's own /tmp and /run.
        keep = sorted({os.path.dirname(argv[0]) for _, argv in runs})
        guest = Guest(kernel, initramfs, udev, keep, folder, log_path)
        guest.boot()
        print(f"guest ready {guest.boot_seconds:.1f} s after it started")
        for who, argv in runs:
            began = time.monotonic()
            status, output = guest.run(who, argv)
            print(f"--- {' '.join(argv)} as {who}: exit {status} after {time.monotonic() - began:.1f} s")
            sys.stdout.write(output)
            failed = failed or status != 0
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        failed = True
    finally:
        if guest is not None:
            guest.stop()
        if failed:
            for name, path in [("QEMU", os.path.join(folder, "qemu.stderr")), ("guest console", log_path)]:
                if os.path.exists(path):
                    with open(path, errors="replace") as text:
                        lines = text.readlines()[-40:]
                    print(f"--- last lines of the {name}:\n{''.join(lines)}", file=sys.stderr)
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
