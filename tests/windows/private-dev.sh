#!/usr/bin/env bash
# private-dev.sh [--com1 PTY_SLAVE] -- COMMAND...
#
# Runs COMMAND in a private mount namespace whose /dev holds only the few
# nodes a program needs and none of this machine's serial devices, so that
# Wine's COM1..COM4 (/dev/ttyS0..3) can never reach a real UART. With
# --com1, /dev/ttyS0 there is the given pseudo-terminal. Wine's servers
# there are its own: no other run's Wine can be joined.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  com1=$2
  shift 2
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
  if [ -n "$com1" ]; then
    touch /dev/ttyS0
    mount --bind "$com1" /dev/ttyS0
  fi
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
  exec "$@"
fi

com1=
if [ "${1:-}" = --com1 ]; then
  com1=$(realpath "$2")
  shift 2
fi
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: $0 [--com1 PTY_SLAVE] -- COMMAND..." >&2; exit 2; }

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(--map-root-user)
exec unshare --mount --propagation private "${as_root[@]}" bash "$0" --inside "$com1" "$@"
