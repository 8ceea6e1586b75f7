#!/usr/bin/env bash
# Installs the Debian packages the build, the panel and the tests need, and
# nothing when they are all present already. "windows" adds what the Windows
# cross-build needs, "wine-tests" what running its tests under Wine needs,
# "test-fonts" the other desktop fonts the tests try.
set -euo pipefail

packages=(
  g++ cmake make pkgconf
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
  fonts-dejavu-core
  desktop-file-utils appstream
)
# Extra sets by name, or single packages.
for wanted in "$@"; do
  case "$wanted" in
    windows) packages+=(g++-mingw-w64-x86-64-posix ninja-build xz-utils) ;;
    wine-tests) packages+=(wine64 xvfb xauth xdotool python3 util-linux mount) ;;
    # Desktop fonts the window tests also run with as the default.
    test-fonts) packages+=(fonts-noto-core fonts-liberation2) ;;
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
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
