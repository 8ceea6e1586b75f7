#!/usr/bin/env python3
"""Runs a program where the kernel hands 64-bit ARM programs to QEMU.

    arm64_run.py PROGRAM [ARG...]   run it (it and its children may be arm64)
    arm64_run.py --check            say whether this machine can, exit 77 if not

Where the machine already runs arm64 programs (a binfmt_misc entry of
binfmt-support, say), PROGRAM is simply started. Otherwise it runs in a user
and mount namespace of its own with a binfmt_misc instance of its own (Linux
6.7 and later) holding one entry for qemu-aarch64-static: nothing is
registered on the machine, and the entry goes with the namespace. Users and
groups keep their own numbers inside, so files and permissions look as
outside.
"""

import ctypes
import os
import sys

QEMU = "/usr/bin/qemu-aarch64-static"
BINFMT = "/proc/sys/fs/binfmt_misc"
SKIP = 77
CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
MS_REC = 0x4000
MS_PRIVATE = 0x40000
# An ELF64 little-endian executable or shared object for machine 183
# (aarch64). F opens QEMU now, so the entry works inside a chroot too.
ENTRY = (r":quintrel-aarch64:M::"
         r"\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:"
         r"\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:"
         + QEMU + ":F")

libc = ctypes.CDLL(None, use_errno=True)


def machine_runs_arm64():
    try:
        for name in os.listdir(BINFMT):
            if name.startswith("qemu-aarch64"):
                with open(os.path.join(BINFMT, name)) as entry:
                    if entry.readline().strip() == "enabled":
                        return True
    except OSError:
        pass
    return False


def fail(message):
    raise OSError(message + ": " + os.strerror(ctypes.get_errno()))


def write(path, text):
    with open(path, "w") as out:
        out.write(text)


def own_maps(uid, gid):
    """Maps the caller's own user and group in a namespace it just made."""
    write("/proc/self/setgroups", "deny")
    write("/proc/self/uid_map", uid)
    write("/proc/self/gid_map", gid)


def unshare(flags, what):
    if libc.unshare(flags) != 0:
        fail(what)


def enter_as_root():
    """Every user and group keeps its number: a helper child writes maps that
    a namespace's creator may not write for itself."""
    ready_r, ready_w = os.pipe()
    mapped_r, mapped_w = os.pipe()
    helper = os.fork()
    if helper == 0:
        os.close(ready_w)
        os.close(mapped_r)
        if os.read(ready_r, 1) == b"1":
            parent = os.getppid()
            try:
                write("/proc/%d/uid_map" % parent, "0 0 4294967295\n")
                write("/proc/%d/gid_map" % parent, "0 0 4294967295\n")
                os.write(mapped_w, b"1")
            except OSError:
                pass
        os._exit(0)
    os.close(ready_r)
    os.close(mapped_w)
    made = libc.unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0
    errno = ctypes.get_errno()
    os.write(ready_w, b"1" if made else b"0")
    mapped = os.read(mapped_r, 1) == b"1"
    os.waitpid(helper, 0)
    if not made:
        raise OSError("no user namespace of its own: " + os.strerror(errno))
    if not mapped:
        raise OSError("the user namespace's users could not be mapped")


def register():
    if libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        fail("its mounts cannot be kept private")
    if libc.mount(b"binfmt_misc", BINFMT.encode(), b"binfmt_misc", 0, None) != 0:
        fail("no binfmt_misc of its own (it needs Linux 6.7 or later)")
    write(BINFMT + "/register", ENTRY)


def enter():
    """Puts the calling process into namespaces of its own with the entry.
    Must run before any thread starts."""
    uid, gid = os.getuid(), os.getgid()
    if uid == 0:
        enter_as_root()
        register()
        return
    # Anyone else is root only in a namespace of his own, where he registers
    # the entry; a second namespace inside it makes him himself again, and
    # the entry holds there too.
    unshare(CLONE_NEWUSER | CLONE_NEWNS, "no user namespace of its own")
    own_maps("0 %d 1\n" % uid, "0 %d 1\n" % gid)
    register()
    unshare(CLONE_NEWUSER, "no second user namespace")
    own_maps("%d 0 1\n" % uid, "%d 0 1\n" % gid)


def check():
    if not os.access(QEMU, os.X_OK):
        return "no %s (Debian's qemu-user-static)" % QEMU
    if machine_runs_arm64():
        return None
    child = os.fork()
    if child == 0:
        try:
            enter()
            os._exit(0)
        except OSError as error:
            print(error, file=sys.stderr)
            os._exit(1)
    _, status = os.waitpid(child, 0)
    return None if os.waitstatus_to_exitcode(status) == 0 else "arm64 programs cannot run here"


def main():
    if sys.argv[1:] == ["--check"]:
        reason = check()
        if reason:
            print(reason, file=sys.stderr)
            return SKIP
        return 0
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not machine_runs_arm64():
        enter()
    os.execvp(sys.argv[1], sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
