#!/usr/bin/env bash
# Installs the Debian packages that building and running the panel need, and
# nothing when they are all present already. Named sets add more: "tests"
# what the test suite needs, "test-fonts" the other desktop fonts the tests
# try, "windows" what the Windows cross-build needs, "wine-tests" what running
# its tests under Wine needs, "bench" what ./run bench needs beside the
# build, "drivers" what the driver tests' QEMU guest needs,
# "arm64" what the 64-bit ARM cross-build needs, "arm64-tests" what its tests
# need beside "tests".
set -euo pipefail

packages=(
  g++ cmake make pkgconf
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libglib2.0-dev libudev-dev
  fonts-dejavu-core
)
# A display of the bench's own, XTest for its drag, and the tk + pyserial
# panel the drag is measured against.
bench=(xvfb libxcb-xtest0-dev python3-tk python3-serial)
# Architectures whose packages some set takes beside the machine's own.
foreign=()
# Extra sets by name, or single packages.
for wanted in "$@"; do
  case "$wanted" in
    # Qt's private headers, which switch accessibility on where no bridge
    # does; the validators for the desktop entry, the metainfo and the
    # package; the accessibility bus on a virtual display for the
    # screen-reader checks, with the Orca screen reader, a window manager and
    # a key presser; a Wayland compositor without a screen and Qt's Wayland
    # platform for the display-loss checks; clang-format for the format
    # check; what the bench's smoke test runs, as the "bench" set.
    tests) packages+=(qt6-base-private-dev desktop-file-utils appstream lintian dpkg-dev file at-spi2-core python3-pyatspi
                      xvfb xauth dbus libglib2.0-bin orca openbox xdotool weston qt6-wayland clang-format
                      "${bench[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    # wixl builds the installer.
    windows) packages+=(g++-mingw-w64-x86-64-posix ninja-build xz-utils wixl) ;;
    wine-tests) packages+=(wine64 fonts-wine xvfb xauth xdotool python3 util-linux mount) ;;
    # Desktop fonts the window tests also run with as the default.
    test-fonts) packages+=(fonts-noto-core fonts-liberation2) ;;
    # The emulator, and what the guest is made of: busybox for its /init,
    # cpio for its initramfs, depmod for its modules. Its kernel and udev are
    # Debian's packages, fetched with apt-get download, never installed here.
    drivers) packages+=(qemu-system-x86 busybox-static cpio kmod util-linux python3) ;;
    # Debian's cross g++ and the arm64 Qt beside the machine's own (whose
    # moc, rcc and uic it uses), and QEMU to run what it builds.
    arm64) foreign+=(arm64)
           packages+=(g++-aarch64-linux-gnu qt6-base-dev:arm64 qt6-serialport-dev:arm64 qt6-qpa-plugins:arm64
                      libglib2.0-dev:arm64 libudev-dev:arm64
                      qemu-user-static) ;;
    # Qt's private headers for arm64, and what makes an arm64 Debian to
    # install the package into and looks at its window.
    arm64-tests) foreign+=(arm64)
                 packages+=(qt6-base-private-dev:arm64 debootstrap python3 xvfb xauth xdotool imagemagick) ;;
    *) packages+=("$wanted") ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
for arch in "${foreign[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    "${as_root[@]}" dpkg --add-architecture "$arch"
  fi
done
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
