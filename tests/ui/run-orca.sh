#!/usr/bin/env bash
# Runs the Orca scenario in a D-Bus session of its own. Exits 77 (skipped)
# where Orca or the desktop it needs is not installed, saying which.
set -euo pipefail
for tool in dbus-run-session Xvfb xauth openbox xdotool gsettings orca; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
# Orca's modules live in Debian's own Python, whatever else is on PATH.
/usr/bin/python3 -c 'import importlib.util, sys; sys.exit(importlib.util.find_spec("orca") is None)' || { echo "SKIP: Orca's Python modules are missing"; exit 77; }
export PYTHONDONTWRITEBYTECODE=1
exec dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/tst_orca.py" "$@"
