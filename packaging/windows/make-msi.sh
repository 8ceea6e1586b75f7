#!/usr/bin/env bash
# make-msi.sh TREE VERSION PUBLISHER OUTPUT.msi
#
# Builds the installer of a release tree (the zip's folder): every file in
# it goes into Program Files\Quintrel, as the zip lays them out.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
[ $# -eq 4 ] || { echo "usage: $0 TREE VERSION PUBLISHER OUTPUT.msi" >&2; exit 2; }
tree=$(realpath "$1")
version=$2
publisher=$3
output=$(realpath -m "$4")
IFS=. read -r major minor patch <<<"$version"
next_version=$major.$minor.$((patch + 1))

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# quintrel.exe is named in quintrel.wxs, which hangs the shortcut on it.
(cd "$tree" && find . -type f ! -path ./quintrel.exe | LC_ALL=C sort) |
  wixl-heat --prefix ./ --directory-ref INSTALLDIR --component-group QuintrelFiles --var var.Tree --win64 \
    > "$scratch/files.wxs"
# wixl finds sources only by relative paths, from the folder it runs in.
ln -s "$tree" "$scratch/tree"
cp "$here/quintrel.wxs" "$here/quintrel.ico" "$scratch/"
cd "$scratch"
wixl --arch x64 -D Win64=yes -D Tree=tree -D "Version=$version" -D "NextVersion=$next_version" -D "Publisher=$publisher" -D Icon=quintrel.ico \
  -o "$output" quintrel.wxs files.wxs
