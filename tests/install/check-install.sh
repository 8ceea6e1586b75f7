#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the desktop entry
# and the AppStream metainfo validate and that everything they name is there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

app=org.quintrel.Quintrel
desktop=$prefix/share/applications/$app.desktop
metainfo=$prefix/share/metainfo/$app.metainfo.xml
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
appstreamcli validate --no-net "$build/packaging/with-web-url/$app.metainfo.xml"

field() { sed -n "s/^$1=//p" "$desktop"; }
exec_name=$(field Exec | cut -d' ' -f1)
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not in bin/"
[ "$(field GenericName)" = "Servo Control Panel" ] || fail "GenericName"

icon=$(field Icon)
png=$prefix/share/icons/hicolor/32x32/apps/$icon.png
svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
[ -f "$png" ] || fail "no 32x32 icon for Icon=$icon"
[ -f "$svg" ] || fail "no scalable icon for Icon=$icon"
# PNG header: width and height, big-endian, at bytes 16..23.
[ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "0000002000000020" ] || fail "the icon is not 32 x 32"
grep -q "<svg" "$svg" || fail "the scalable icon is no SVG"

launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ -f "$prefix/share/applications/$launchable" ] || fail "launchable $launchable is not installed"
for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
  [ -x "$prefix/bin/$binary" ] || fail "provided binary $binary is not installed"
done
grep -q "<description>" "$metainfo" || fail "no description"
echo "install layout checks passed"
