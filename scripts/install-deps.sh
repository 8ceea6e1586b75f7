#!/usr/bin/env bash
# Installs the Debian packages the build, the panel and the tests need, and
# nothing when they are all present already.
set -euo pipefail

packages=(
  g++ cmake make pkgconf
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
  fonts-dejavu-core
  desktop-file-utils appstream
)
packages+=("$@")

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
