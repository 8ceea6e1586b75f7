#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window under Xvfb with a window
# manager, a few outputs switched on and servos moved by mouse clicks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh xvfb openbox xdotool imagemagick
cmake -S . -B build >/dev/null
cmake --build build --parallel "$(nproc)" --target quintrel >/dev/null

display=:93
Xvfb "$display" -screen 0 500x560x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $panel $wm $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=$display
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
build/app/quintrel >/dev/null 2>&1 &
panel=$!
sleep 3

window=$(xdotool search --onlyvisible --name Quintrel | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# xdotool reports the frame's offset too: the menu bar starts 20 px higher,
# the client area 19 px below that.
top=$((Y - 1))
click() {
  xdotool mousemove "$1" "$2"
  sleep 0.1
  xdotool click 1
  sleep 0.1
}
click $((X + 200)) $((top + 120))          # focus
for x in 28 108 148; do click $((X + x)) $((top + 60)); done
for move in "16 3" "56 6" "96 1" "136 4" "216 2"; do
  set -- $move
  for _ in $(seq "$2"); do click $((X + $1 + 12)) $((top + 175)); done
done
for move in "176 10" "256 3"; do
  set -- $move
  for _ in $(seq "$2"); do click $((X + $1 + 12)) $((top + 300)); done
done
xdotool mousemove 490 550
sleep 0.5
import -window root -crop 357x500+$((X - 10))+$((Y - 50)) +repage docs/screenshot.png
echo "wrote docs/screenshot.png"
