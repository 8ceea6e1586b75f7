#!/usr/bin/env bash
# wine-run.sh DLL_DIRS [--wine-port COMn PTY_SLAVE]... [PRIVATE_DEV_OPTIONS...] -- PROGRAM.exe [ARGS...]
#
# Runs a Windows test program under Wine in a fresh prefix of its own, with
# the Qt and MinGW DLLs from DLL_DIRS (colon-separated) on its path, headless
# and where no serial device of this machine exists but the pseudo-terminals
# that PRIVATE_DEV_OPTIONS (those of private-dev.sh) make its COM ports.
# With --wine-port, Wine's COMn is the pseudo-terminal by its own path
# (HKLM\Software\Wine\Ports), which Wine lists in
# HKLM\HARDWARE\DEVICEMAP\SERIALCOMM as Windows lists its ports.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
dll_dirs=$1
shift
private_dev=()
wine_ports=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  if [ "$1" = --wine-port ]; then
    wine_ports+=("$2=$(realpath "$3")")
    shift 3
    continue
  fi
  private_dev+=("$1")
  shift
done
[ "${1:-}" = -- ] && shift

to_windows() { echo "Z:${1//\//\\}"; }

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix
# This run's Wine, wineserver and services included, ends with private-dev.sh
# (its PID namespace), which ends with this script however it ends.
trap 'rm -rf "$scratch"' EXIT

winepath=
IFS=: read -r -a dirs <<< "$dll_dirs"
for dir in "${dirs[@]}"; do
  winepath+="${winepath:+;}$(to_windows "$dir")"
done
export WINEPATH=$winepath
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# What a Windows program writes to a pipe does not come through Wine, so
# the test log goes to a file, shown when the program ends.
log=$scratch/test-log.txt
program=$1
shift
wine=/usr/lib/wine/wine64
# Wine hands no QT_* variable on to a program; the prefix's own environment
# does. Qt for Windows ships no fonts: the offscreen platform takes these.
settings=("QT_QPA_FONTDIR=$(to_windows /usr/share/fonts/truetype/dejavu)")
while IFS= read -r setting; do
  settings+=("$setting")
done < <(env | grep '^QT_' || true)
status=0
setpriv --pdeathsig KILL -- "$here/../../scripts/harness/private-dev.sh" "${private_dev[@]}" -- bash -c '
  wine=$1 program=$2 log=$3 setup_log=$4 count=$5
  shift 5
  # Once in a while a fresh prefix fails to boot on a loaded machine (Wine
  # then cannot load kernel32.dll); it is made once more from nothing.
  if ! "$wine" wineboot --init >>"$setup_log" 2>&1; then
    echo "wineboot failed; once more in a fresh prefix" >>"$setup_log"
    /usr/lib/wine/wineserver -k >>"$setup_log" 2>&1 || true
    rm -rf "$WINEPREFIX"
    "$wine" wineboot --init >>"$setup_log" 2>&1 || { echo "wineboot failed: $?"; exit 1; }
  fi
  # reg.exe by its path: a bare name goes through start.exe, whose
  # ShellExecuteEx now and then fails on a busy machine.
  for setting in "${@:1:count}"; do
    "$wine" "C:\windows\system32\reg.exe" add "HKCU\Environment" /v "${setting%%=*}" /d "${setting#*=}" /f >>"$setup_log" 2>&1 ||
      { echo "setting ${setting%%=*} failed: $?"; exit 1; }
  done
  shift "$count"
  # Wine reads its ports when it starts: these count from its next start,
  # once the server of the set-up has ended.
  count=$1
  shift
  for port in "${@:1:count}"; do
    "$wine" "C:\windows\system32\reg.exe" add "HKLM\Software\Wine\Ports" /v "${port%%=*}" /d "${port#*=}" /f >>"$setup_log" 2>&1 ||
      { echo "port ${port%%=*} failed: $?"; exit 1; }
  done
  shift "$count"
  [ "$count" -eq 0 ] || /usr/lib/wine/wineserver -w
  exec "$wine" "$program" "$@" -o "$log,txt"' \
  boot "$wine" "$program" "$(to_windows "$log")" "$scratch/setup.log" "${#settings[@]}" "${settings[@]}" \
  "${#wine_ports[@]}" "${wine_ports[@]}" "$@" ||
  status=$?
if ! cat "$log" 2>/dev/null; then
  echo "$program left no test log; Wine's set-up said:"
  cat "$scratch/setup.log" 2>/dev/null
fi
exit $status
