#!/usr/bin/env python3
"""Builds the driver tests' guest: Debian's own kernel, fetched with
apt-get download and unpacked (never installed), and an initramfs of busybox,
the modules the rig needs and the rig's /init; and Debian's udev, unpacked, for the guest.

    guest_image.py CACHE_DIR

Prints the kernel's, the initramfs's and the unpacked udev's paths. Everything is kept in CACHE_DIR and
made again only when the kernel package or the /init changes. Exits 77 when
something the guest needs is missing here.
"""

import fcntl
import gzip
import hashlib
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
BUSYBOX = "/bin/busybox"  # busybox-static's: the initramfs has no libraries
# What the rig needs of the kernel's modules: virtio for the host's root and
# the rig's channels, 9p for the root itself, USB for the serial adapter.
MODULE_FOLDERS = ["kernel/drivers/usb", "kernel/drivers/virtio", "kernel/drivers/char/virtio_console.ko",
                  "kernel/fs/9p", "kernel/net/9p", "kernel/fs/netfs", "kernel/fs/fscache"]
KERNEL_META_PACKAGE = "linux-image-amd64"


class Unavailable(Exception):
    pass


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def kernel_package():
    """The versioned kernel package that Debian's meta package stands for."""
    try:
        depends = run("apt-cache", "depends", KERNEL_META_PACKAGE)
    except (OSError, subprocess.CalledProcessError) as error:
        raise Unavailable(f"apt-cache cannot name the kernel package: {error}")
    found = re.search(r"Depends: (linux-image-\d\S*-amd64)\b", depends)
    if not found:
        raise Unavailable(f"{KERNEL_META_PACKAGE} depends on no versioned kernel here")
    return found.group(1)


def fetch_kernel(cache, package):
    folder = os.path.join(cache, package)
    if os.path.isfile(os.path.join(folder, ".unpacked")):
        return folder
    downloads = os.path.join(cache, "downloads")
    os.makedirs(downloads, exist_ok=True)
    # Into the cache only: apt-get download installs nothing.
    try:
        run("apt-get", "download", "-q", package, cwd=downloads)
    except (OSError, subprocess.CalledProcessError) as error:
        raise Unavailable(f"apt-get download {package} failed: {getattr(error, 'stderr', '') or error}")
    debs = [name for name in os.listdir(downloads) if name.startswith(package + "_") and name.endswith(".deb")]
    if not debs:
        raise Unavailable(f"apt-get download left no {package} package")
    shutil.rmtree(folder, ignore_errors=True)
    run("dpkg-deb", "-x", os.path.join(downloads, sorted(debs)[-1]), folder)
    with open(os.path.join(folder, ".unpacked"), "w"):
        pass
    return folder


def fetch_udev(cache):
    """Debian's udev, unpacked, for the guest alone: it gives the serial
    devices their group and mode and the serial library its device
    descriptions, as on a desktop. Of the version of this machine's libudev,
    which reads its database."""
    try:
        # The machine's own architecture: another one's libudev1 may be there too.
        architecture = run("dpkg", "--print-architecture").strip()
        version = run("dpkg-query", "-W", "-f=${Version}", f"libudev1:{architecture}")
    except (OSError, subprocess.CalledProcessError):
        raise Unavailable("no libudev1 here")
    folder = os.path.join(cache, f"udev-{version}")
    if os.path.isfile(os.path.join(folder, ".unpacked")):
        return folder
    downloads = os.path.join(cache, "downloads")
    os.makedirs(downloads, exist_ok=True)
    try:
        run("apt-get", "download", "-q", f"udev={version}", cwd=downloads)
    except (OSError, subprocess.CalledProcessError) as error:
        raise Unavailable(f"apt-get download udev={version} failed: {getattr(error, 'stderr', '') or error}")
    shutil.rmtree(folder, ignore_errors=True)
    debs = [name for name in os.listdir(downloads) if name.startswith("udev_") and name.endswith(".deb")]
    run("dpkg-deb", "-x", os.path.join(downloads, sorted(debs)[-1]), folder)
    run(os.path.join(folder, "bin", "udevadm"), "hwdb", "--update", f"--root={folder}", "--usr")
    # udevadm is the daemon when called by that name.
    os.symlink(os.path.join("bin", "udevadm"), os.path.join(folder, "systemd-udevd"))
    with open(os.path.join(folder, ".unpacked"), "w"):
        pass
    return folder


def kernel_version(folder):
    versions = os.listdir(os.path.join(folder, "lib", "modules"))
    if len(versions) != 1:
        raise Unavailable(f"{folder} holds {len(versions)} module trees")
    return versions[0]


def build_initramfs(kernel_folder, version, into):
    root = os.path.join(os.path.dirname(into), "initramfs.root")
    shutil.rmtree(root, ignore_errors=True)
    for folder in ["bin", "dev", "proc", "sys", "host", "etc"]:
        os.makedirs(os.path.join(root, folder))
    shutil.copy2(BUSYBOX, os.path.join(root, "bin", "busybox"))
    for applet in run(BUSYBOX, "--list").split():
        if applet != "busybox":
            os.symlink("busybox", os.path.join(root, "bin", applet))
    shutil.copy2(os.path.join(HERE, "init"), os.path.join(root, "init"))
    os.chmod(os.path.join(root, "init"), 0o755)

    modules_from = os.path.join(kernel_folder, "lib", "modules", version)
    modules_to = os.path.join(root, "lib", "modules", version)
    for part in MODULE_FOLDERS:
        source = os.path.join(modules_from, part)
        target = os.path.join(modules_to, part)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.isdir(source):
            shutil.copytree(source, target)
        else:
            shutil.copy2(source, target)
    for name in os.listdir(modules_from):
        if name.startswith("modules.") and os.path.isfile(os.path.join(modules_from, name)):
            shutil.copy2(os.path.join(modules_from, name), modules_to)
    # modules.dep for the modules copied, as busybox's modprobe reads it.
    run("depmod", "-b", root, version)

    listing = run("find", ".", cwd=root)
    archive = subprocess.run(["cpio", "-o", "-H", "newc", "--quiet"], cwd=root, input=listing.encode(),
                             check=True, capture_output=True).stdout
    with gzip.open(into + ".tmp", "wb", compresslevel=6) as packed:
        packed.write(archive)
    os.replace(into + ".tmp", into)
    shutil.rmtree(root)


def image(cache):
    for tool in ["apt-cache", "apt-get", "dpkg-deb", "depmod", "cpio"]:
        if shutil.which(tool) is None:
            raise Unavailable(f"no {tool} here (scripts/install-deps.sh drivers installs it)")
    if not os.access(BUSYBOX, os.X_OK):
        raise Unavailable(f"no static busybox at {BUSYBOX} (package busybox-static)")
    os.makedirs(cache, exist_ok=True)
    # Several cases may start at once: one builds, the others wait.
    with open(os.path.join(cache, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        package = kernel_package()
        kernel_folder = fetch_kernel(cache, package)
        udev = fetch_udev(cache)
        version = kernel_version(kernel_folder)
        kernel = os.path.join(kernel_folder, "boot", f"vmlinuz-{version}")
        inputs = hashlib.sha256()
        for path in [os.path.join(HERE, "init"), os.path.realpath(__file__), BUSYBOX]:
            with open(path, "rb") as part:
                inputs.update(part.read())
        inputs.update(version.encode())
        initramfs = os.path.join(cache, f"initramfs-{inputs.hexdigest()[:16]}.gz")
        if not os.path.isfile(initramfs):
            for old in os.listdir(cache):
                if old.startswith("initramfs-"):
                    os.remove(os.path.join(cache, old))
            shutil.rmtree(os.path.join(cache, "initramfs.root"), ignore_errors=True)
            build_initramfs(kernel_folder, version, initramfs)
        return kernel, initramfs, udev


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        parts = image(sys.argv[1])
    except Unavailable as reason:
        print(f"NO GUEST: {reason}", file=sys.stderr)
        return 77
    print("\n".join(parts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
