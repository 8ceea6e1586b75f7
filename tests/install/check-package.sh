#!/usr/bin/env bash
# Builds the Debian package from the build and has lintian, Debian's own
# package checker, look at it: any error or warning fails, and so do the
# hardening tags.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/quintrel_*.deb)
report=$(lintian --no-cfg --display-info "$deb" 2>&1 || true)
echo "$report"
bad=$(echo "$report" | grep -E '^(E|W): |hardening-no-|binary-has-unneeded-section' || true)
if [ -n "$bad" ]; then
  echo "FAIL: lintian reports the above" >&2
  exit 1
fi
echo "lintian accepts $(basename "$deb")"
