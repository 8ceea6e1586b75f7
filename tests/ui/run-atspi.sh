#!/usr/bin/env bash
# Runs a test program in its own D-Bus session with the accessibility bus
# and a virtual X display, as a screen reader's desktop would have them.
# Exits 77 (skipped) where those are not installed, saying which.
set -euo pipefail
program=$1
for tool in dbus-run-session xvfb-run; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# Debian's own Python, which has Debian's pyatspi, whatever else is on PATH.
export QUINTREL_ATSPI_PYTHON=/usr/bin/python3
"$QUINTREL_ATSPI_PYTHON" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: pyatspi is not installed"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QUINTREL_ATSPI_CLIENT
QUINTREL_ATSPI_CLIENT="$(dirname "$0")/atspi_client.py"
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" "$program"
