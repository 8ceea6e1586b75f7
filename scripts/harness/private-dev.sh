#!/usr/bin/env bash
# private-dev.sh [--com N PTY_SLAVE]... [--com1 PTY_SLAVE] [--unprivileged] -- COMMAND...
#
# Runs COMMAND in a private mount namespace whose /dev holds only the few
# nodes a program needs and none of this machine's serial devices, so that
# Wine's COM1..COM4 (/dev/ttyS0..3) can never reach a real UART. With
# --com N, /dev/ttyS(N-1) there is the given pseudo-terminal (--com1 SLAVE
# is --com 1 SLAVE). With --unprivileged, COMMAND runs without root's
# overrides of device permissions and exclusive opens (TIOCEXCL), as an
# ordinary user's Wine would. Wine's servers there are its own: no other
# run's Wine can be joined.
#
# It runs in a PID namespace of its own, and nothing COMMAND starts (Wine's
# server and services among them) outlives the run: everything in there
# ends when COMMAND does, when the run's process group gets SIGTERM (and
# this returns once it has all ended), or when this script is killed.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  coms=$2 unprivileged=$3
  shift 3
  old=$(mktemp -d)
  mount --rbind /dev "$old"
  mount -t tmpfs -o mode=755 quintrel-dev /dev
  for node in null zero full random urandom tty ptmx; do
    if [ -e "$old/$node" ]; then
      touch "/dev/$node"
      mount --bind "$old/$node" "/dev/$node"
    fi
  done
  mkdir /dev/pts /dev/shm
  mount --rbind "$old/pts" /dev/pts
  [ -d "$old/shm" ] && mount --rbind "$old/shm" /dev/shm
  ln -s /proc/self/fd /dev/fd
  ln -s /proc/self/fd/0 /dev/stdin
  ln -s /proc/self/fd/1 /dev/stdout
  ln -s /proc/self/fd/2 /dev/stderr
  for com in $coms; do
    touch "/dev/ttyS$((${com%%=*} - 1))"
    mount --bind "${com#*=}" "/dev/ttyS$((${com%%=*} - 1))"
  done
  umount -l "$old"
  rmdir "$old"
  # Debian's Wine keeps its server's socket in /run/user/UID/wine, in a
  # folder named after the prefix's inode (a later prefix may get that inode
  # and join this run's server), or else in a new $TMPDIR/wine-XXXXXX that
  # outlives the run. Here both are this namespace's own, and go with it.
  mkdir -m 700 /dev/wine-tmp
  export TMPDIR=/dev/wine-tmp
  if [ -d "/run/user/$(id -u)" ]; then
    mount -t tmpfs -o mode=700 quintrel-wine "/run/user/$(id -u)"
  fi
  # This shell is the namespace's first process: it ends the rest when it
  # is told to end, and its end ends them all.
  trap 'kill -KILL -1 2>/dev/null; exit 143' TERM
  if [ "$unprivileged" = yes ]; then
    overrides=-dac_override,-dac_read_search,-sys_admin
    setpriv --bounding-set="$overrides" --inh-caps="$overrides" -- "$@" <&0 &
  else
    "$@" <&0 &
  fi
  wait $!
  exit
fi

usage="usage: $0 [--com N PTY_SLAVE]... [--com1 PTY_SLAVE] [--unprivileged] -- COMMAND..."
coms= unprivileged=no
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  case $1 in
    --com1) coms+=" 1=$(realpath "$2")"; shift 2 ;;
    --com) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
      coms+=" $2=$(realpath "$3")"; shift 3 ;;
    --unprivileged) unprivileged=yes; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(--map-root-user)
exec unshare --mount --propagation private --pid --fork --kill-child --mount-proc "${as_root[@]}" \
  bash "$0" --inside "$coms" "$unprivileged" "$@"
