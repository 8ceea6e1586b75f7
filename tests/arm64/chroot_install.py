#!/usr/bin/env python3
"""Installs the arm64 package into a new arm64 Debian and starts it there.

    chroot_install.py BUILD_DIR [--screenshot FILE]

Makes the package from the arm64 build (cpack), makes a minimal arm64 Debian
of this machine's release from its own package sources (debootstrap's first
stage here, the second under QEMU), installs the package there with
`apt install ./quintrel_*_arm64.deb` as a user would on a Raspberry Pi, and
starts `quintrel` in it on a private Xvfb at 96 DPI. The window "Quintrel "
must appear 337 pixels wide with its client area's bottom separator (a
shadow row above a lighter highlight row, x = 16 to 319, y = 360 and 361) in
place, and File > Exit (Alt+F, X) must end it with status 0. --screenshot
keeps a picture of the window.

Everything runs in namespaces of its own (arm64_run.py): the Debian's /dev
holds no serial device of this machine, only null, zero, full, random,
urandom, tty and a pseudo-terminal instance of its own, and it has no /sys,
so the panel finds no port at all. The Debian is removed at the end; only
the downloaded packages stay, in BUILD_DIR/arm64-debian-cache. Without root,
debootstrap or QEMU it says so and exits 77, or fails when CI=true.
"""

import argparse
import ctypes
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left beside the sources
import arm64_run  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "scripts"))
from harness.display import Display  # noqa: E402
from harness.waiting import Failure, check, wait_for  # noqa: E402

SKIP = 77
TITLE = "Quintrel "
# Hand-worked at 96 DPI: 5055 twips wide; the separator above the push
# buttons at 5400 and 5412 twips down, from 240 to 4800 across.
CLIENT_WIDTH, CLIENT_HEIGHT = 337, 417
SHADOW_ROW, LINE_LEFT, LINE_RIGHT = 360, 16, 320
# Generous bounds: they only tell a hang from a slow, emulated start.
WINDOW_SECONDS = 180
EXIT_SECONDS = 60
MS_BIND, MS_REC, MS_PRIVATE = 0x1000, 0x4000, 0x40000
CLONE_NEWNS = 0x00020000
PR_SET_PDEATHSIG = 1
DEVICES = {"null": (1, 3), "zero": (1, 5), "full": (1, 7), "random": (1, 8), "urandom": (1, 9), "tty": (5, 0)}

libc = ctypes.CDLL(None, use_errno=True)


def mount(source, target, fstype, flags, data=None):
    if libc.mount(source.encode(), target.encode(), fstype.encode() if fstype else None, flags,
                  data.encode() if data else None) != 0:
        raise OSError(ctypes.get_errno(), f"mount {target}")


def debian_source():
    """The archive and release this machine installs its own packages from."""
    release = ""
    with open("/etc/os-release") as os_release:
        for line in os_release:
            if line.startswith("VERSION_CODENAME="):
                release = line.split("=", 1)[1].strip().strip('"')
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        with open(path) as sources:
            for block in sources.read().split("\n\n"):
                fields = dict(re.findall(r"^(\w[\w-]*):\s*(.*)$", block, re.M))
                if "deb" in fields.get("Types", "").split() and release in fields.get("Suites", "").split() \
                        and "main" in fields.get("Components", "").split():
                    return fields["URIs"].split()[0], release
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if os.path.exists(path):
            with open(path) as sources:
                for line in sources:
                    words = re.sub(r"\[[^]]*\]", "", line.split("#", 1)[0]).split()
                    if len(words) >= 4 and words[0] == "deb" and words[2] == release and "main" in words[3:]:
                        return words[1], release
    raise Failure(f"no Debian package source for {release!r} in /etc/apt")


def enter_debian(root):
    """In the new process: a /dev and /proc of its own for the Debian, made
    here where device nodes may be made, then QEMU's namespaces, where these
    mounts are locked in place, then the Debian as its root."""
    libc.prctl(PR_SET_PDEATHSIG, 9)
    if libc.unshare(CLONE_NEWNS) != 0:
        raise OSError(ctypes.get_errno(), "no mount namespace of its own")
    mount("none", "/", None, MS_REC | MS_PRIVATE)
    mount("/proc", root + "/proc", None, MS_BIND | MS_REC)
    dev = root + "/dev"
    mount("quintrel-dev", dev, "tmpfs", 0, "mode=755")
    for name, (major, minor) in DEVICES.items():
        os.mknod(f"{dev}/{name}", 0o20666, os.makedev(major, minor))
    os.mkdir(dev + "/pts")
    mount("devpts", dev + "/pts", "devpts", 0, "newinstance,ptmxmode=0666,mode=620")
    os.symlink("pts/ptmx", dev + "/ptmx")
    os.mkdir(dev + "/shm")
    mount("quintrel-shm", dev + "/shm", "tmpfs", 0, "mode=1777")
    arm64_run.enter()
    os.chroot(root)
    os.chdir("/")


def in_debian(root, argv, **popen):
    environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root", "LANG": "C.UTF-8",
                   "DEBIAN_FRONTEND": "noninteractive"}
    environment.update(popen.pop("env", {}))
    return subprocess.Popen(argv, env=environment, preexec_fn=lambda: enter_debian(root), **popen)


def run_in_debian(root, argv, log, env=None):
    log.write(f"$ {' '.join(argv)}\n")
    log.flush()
    status = in_debian(root, argv, env=env or {}, stdout=log, stderr=subprocess.STDOUT).wait()
    check(status == 0, f"{' '.join(argv)} failed with status {status}")


def make_debian(root, cache, log):
    mirror, release = debian_source()
    os.makedirs(cache + "/debootstrap", exist_ok=True)
    os.makedirs(cache + "/apt", exist_ok=True)
    log.write(f"$ debootstrap --foreign {release} {mirror}\n")
    log.flush()
    subprocess.run(["debootstrap", "--arch=arm64", "--foreign", "--variant=minbase",
                    "--cache-dir=" + os.path.abspath(cache + "/debootstrap"), release, root, mirror],
                   stdout=log, stderr=subprocess.STDOUT, check=True)
    # As in a container: its /dev is made already, and no device node can be.
    run_in_debian(root, ["/debootstrap/debootstrap", "--second-stage"], log, env={"container": "lxc"})
    with open(root + "/etc/apt/sources.list", "w") as sources:
        sources.write(f"deb {mirror} {release} main\n")
    # Nothing installed may start a service.
    with open(root + "/usr/sbin/policy-rc.d", "w") as policy:
        policy.write("#!/bin/sh\nexit 101\n")
    os.chmod(root + "/usr/sbin/policy-rc.d", 0o755)
    archives = root + "/var/cache/apt/archives"
    for deb in glob.glob(cache + "/apt/*.deb"):
        shutil.copy(deb, archives)
    run_in_debian(root, ["apt-get", "update", "-q"], log)


def separator_drawn(pixels, width, height):
    """The bottom separator: one colour along the shadow row, one lighter
    colour along the row below it."""
    top = height - CLIENT_HEIGHT

    def row(y):
        start = ((top + y) * width + LINE_LEFT) * 3
        return [pixels[i:i + 3] for i in range(start, start + (LINE_RIGHT - LINE_LEFT) * 3, 3)]

    shadow, highlight, above = row(SHADOW_ROW), row(SHADOW_ROW + 1), row(SHADOW_ROW - 1)
    return (len(set(shadow)) == 1 and len(set(highlight)) == 1 and shadow[0] != above[0]
            and sum(highlight[0]) > sum(shadow[0]))


def start_and_exit(root, screenshot, log):
    display = Display("800x600x24", dpi=96)
    panel = None
    try:
        panel = in_debian(root, ["/usr/bin/quintrel"], env={"DISPLAY": display.name},
                          stdout=log, stderr=subprocess.STDOUT)

        def window():
            check(panel.poll() is None, f"quintrel ended with status {panel.returncode} before its window came")
            # Mapped, not merely made: Qt makes it at its default 640 x 480 and
            # gives it its size before it maps it.
            found = display.run("xdotool", "search", "--onlyvisible", "--name",
                                "^" + re.escape(TITLE) + "$").split()
            return found[0].decode() if found else ""

        window = wait_for(window, WINDOW_SECONDS, f'the window "{TITLE}"')
        geometry = dict(line.split("=", 1) for line in
                        display.run("xdotool", "getwindowgeometry", "--shell", window).decode().split())
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        check(width == CLIENT_WIDTH, f"the window is {width} pixels wide, not {CLIENT_WIDTH}")
        check(height > CLIENT_HEIGHT, f"the window is {height} pixels high, no room for its menu bar")

        def drawn():
            pixels = display.run("import", "-window", window, "-depth", "8", "rgb:-")
            return len(pixels) == width * height * 3 and separator_drawn(pixels, width, height)

        wait_for(drawn, WINDOW_SECONDS, "the separator above the push buttons")
        if screenshot:
            check(display.run("import", "-window", window, "-strip", "png:" + screenshot) is not None,
                  "no screenshot")
            print(f"wrote {screenshot}: {width} x {height}")

        # Qt takes the two keys in order: X reaches the File menu that Alt+F opened.
        display.run("xdotool", "windowfocus", "--sync", window)
        display.run("xdotool", "key", "--clearmodifiers", "alt+f", "x")
        wait_for(lambda: panel.poll() is not None, EXIT_SECONDS, "File > Exit to end quintrel")
        check(panel.returncode == 0, f"quintrel ended with status {panel.returncode}")
    finally:
        if panel and panel.poll() is None:
            panel.kill()
            panel.wait()
        display.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--screenshot")
    args = parser.parse_args()

    reason = None
    if os.getuid() != 0:
        reason = "making a Debian needs root"
    elif not shutil.which("debootstrap"):
        reason = "no debootstrap"
    else:
        reason = arm64_run.check()
    if reason:
        if os.environ.get("CI") == "true":
            print(f"FAIL: {reason}", file=sys.stderr)
            return 1
        print(f"SKIP: {reason}", file=sys.stderr)
        return SKIP

    cache = os.path.join(args.build, "arm64-debian-cache")
    scratch = tempfile.mkdtemp(prefix="quintrel-arm64-")
    root = os.path.join(scratch, "debian")
    log_path = os.path.join(scratch, "log")
    try:
        with open(log_path, "w+") as log:
            try:
                subprocess.run(["cpack", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B",
                                scratch + "/deb"], stdout=log, stderr=subprocess.STDOUT, check=True)
                deb = glob.glob(scratch + "/deb/quintrel_*_arm64.deb")
                check(len(deb) == 1, "cpack made no quintrel_*_arm64.deb")
                started = time.monotonic()
                make_debian(root, cache, log)
                made = time.monotonic()
                shutil.copy(deb[0], root + "/tmp")
                run_in_debian(root, ["apt-get", "install", "-y", "-q", "--no-install-recommends",
                                     "/tmp/" + os.path.basename(deb[0])], log)
                installed = time.monotonic()
                for cached in glob.glob(root + "/var/cache/apt/archives/*.deb"):
                    shutil.copy(cached, cache + "/apt")
                run_in_debian(root, ["sh", "-c", "dpkg -s quintrel | grep -qx 'Architecture: arm64'"], log)
                start_and_exit(root, args.screenshot, log)
                print(f"Debian made in {made - started:.0f} s, package installed in {installed - made:.0f} s, "
                      f"started and ended in {time.monotonic() - installed:.0f} s")
            except (Failure, subprocess.SubprocessError, OSError) as error:
                log.seek(0)
                print(log.read()[-20000:])
                print(f"FAIL: {error}", file=sys.stderr)
                return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{os.path.basename(deb[0])} installs and starts in an arm64 Debian")
    return 0


if __name__ == "__main__":
    sys.exit(main())
