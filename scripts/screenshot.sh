#!/usr/bin/env bash
# Makes docs/screenshot.png (the panel) and docs/demo.png (the panel wired to
# the virtual board): real windows under Xvfb with a window manager, a few
# outputs switched on and servos moved by mouse clicks.
#
# scripts/screenshot.sh poses makes docs/poses.png instead: the Poses window
# with three poses, beside the panel.
#
# scripts/screenshot.sh sequence makes docs/sequence.png instead: the demo's
# panel and virtual board caught mid-travel while the Poses window plays
# three poses.
#
# scripts/screenshot.sh windows makes docs/screenshot-windows-144dpi.png and
# docs/screenshot-windows-192dpi.png instead: the release zip's quintrel.exe
# under Wine at 150 % and 200 % scaling (see ./run windows for its Qt).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = windows ]; then
  scripts/install-deps.sh wine-tests imagemagick
  ./run windows
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  python3 -m zipfile -e "$(ls build-windows/quintrel-*-win64.zip | head -n 1)" "$unpacked"
  for dpi in 144 192; do
    python3 tests/windows/wine_window.py shoot "$dpi" "$unpacked"/quintrel-*-win64/quintrel.exe \
      "docs/screenshot-windows-${dpi}dpi.png"
  done
  exit 0
fi
scripts/install-deps.sh xvfb openbox xdotool imagemagick
cmake -S . -B build >/dev/null
cmake --build build --parallel "$(nproc)" --target quintrel quintrel-demo >/dev/null

# The pictures show the window laid out as designed, in DejaVu Sans (the
# font ./run installs), whatever this machine's desktop font is; the clicks
# below are placed for that layout.
fonts=$(mktemp)
trap 'rm -f "$fonts"' EXIT
cat >"$fonts" <<'FONTS'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <test qual="any" name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
</fontconfig>
FONTS
export FONTCONFIG_FILE=$fonts

# A click of the first button at x y.
click() {
  xdotool mousemove "$1" "$2"
  sleep 0.1
  xdotool click 1
  sleep 0.1
}

# A pose added in the Poses window (its id first) under the name given.
add_pose() {
  xdotool windowactivate --sync "$1"
  sleep 0.3
  xdotool key alt+a
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  sleep 0.3
}

# The screen cut to a geometry (WxH+X+Y) into a picture, the empty screen's
# black around the windows trimmed away; then the shot's programs end.
finish_shot() {
  local picture=$1 geometry=$2
  shift 2
  import -window root png:- |
    convert - -crop "$geometry" +repage -bordercolor black -border 1 -trim +repage "$picture"
  kill "$@"
  wait "$@" 2>/dev/null || true
  echo "wrote $picture"
}

shoot() {
  local program=$1 picture=$2 connect=$3 beside=$4
  local display=:93
  Xvfb "$display" -screen 0 1000x560x24 >/dev/null 2>&1 &
  local xvfb=$!
  sleep 1
  DISPLAY=$display openbox >/dev/null 2>&1 &
  local wm=$!
  sleep 1
  DISPLAY=$display "$program" >/dev/null 2>&1 &
  local app=$!
  sleep 3
  export DISPLAY=$display

  local window
  window=$(xdotool search --onlyvisible --name "^Quintrel" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # xdotool counts the frame in: the client area starts 1 px above Y.
  local top=$((Y - 1))
  click $((X + 200)) $((top + 120))
  if [ "$connect" = yes ]; then
    xdotool windowactivate --sync "$window"
    sleep 0.3
    xdotool key alt+p
    sleep 0.3
    xdotool key c
    sleep 0.5
  fi
  for x in 28 108 148; do click $((X + x)) $((top + 60)); done
  for move in "16 3" "56 6" "96 1" "136 4" "216 2"; do
    set -- $move
    for _ in $(seq "$2"); do click $((X + $1 + 12)) $((top + 175)); done
  done
  for move in "176 10" "256 3"; do
    set -- $move
    for _ in $(seq "$2"); do click $((X + $1 + 12)) $((top + 300)); done
  done
  xdotool mousemove 990 550
  sleep 1
  # The window's size, frame included, and what stands beside it; the
  # black of the empty screen around them is cut away.
  finish_shot "$picture" "$((WIDTH + 20 + beside))x$((HEIGHT + 60))+$((X - 10))+$((Y - 50))" "$app" "$wm" "$xvfb"
}

# The Poses window, opened from the keyboard, with three poses added and
# the second one's travel time typed into its cell.
shoot_poses() {
  local picture=$1
  local display=:94
  Xvfb "$display" -screen 0 1000x560x24 >/dev/null 2>&1 &
  local xvfb=$!
  sleep 1
  DISPLAY=$display openbox >/dev/null 2>&1 &
  local wm=$!
  sleep 1
  DISPLAY=$display build/app/quintrel >/dev/null 2>&1 &
  local app=$!
  sleep 3
  export DISPLAY=$display
  local window
  window=$(xdotool search --onlyvisible --name "^Quintrel" | head -1)
  xdotool windowactivate --sync "$window"
  sleep 0.3
  xdotool key alt+m
  sleep 0.3
  xdotool key o
  sleep 1
  local poses
  poses=$(xdotool search --onlyvisible --name "^Poses$" | head -1)
  # Apart from the panel, so that the picture holds the Poses window alone.
  xdotool windowmove "$window" 0 40
  xdotool windowmove "$poses" 500 60
  sleep 0.5
  for name in "Home" "Wave up" "Wave down"; do add_pose "$poses" "$name"; done
  xdotool key Up Right
  xdotool type --delay 20 "400"
  xdotool key Return
  sleep 0.5
  xdotool mousemove 990 550
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$poses")"
  # The window with its frame, on the empty screen's black, which is cut away.
  finish_shot "$picture" "$((WIDTH + 30))x$((HEIGHT + 60))+$((X - 15))+$((Y - 45))" "$app" "$wm" "$xvfb"
}

# The demo connected, three poses added from the keyboard, and the list
# played: the picture is taken while the servos travel from the second pose
# to the third, so the sliders and the board's bars stand between the two.
shoot_sequence() {
  local picture=$1
  local number
  number=$(mktemp)
  # A display number no other X server holds, so a second run never meets it.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1200x520x24 3>"$number" >/dev/null 2>&1 &
  local xvfb=$!
  local display=
  for _ in $(seq 50); do
    display=$(cat "$number")
    [ -n "$display" ] && break
    sleep 0.1
  done
  rm -f "$number"
  display=:$display
  DISPLAY=$display openbox >/dev/null 2>&1 &
  local wm=$!
  sleep 1
  DISPLAY=$display build/demo/quintrel-demo >/dev/null 2>&1 &
  local app=$!
  sleep 3
  export DISPLAY=$display

  local panel board
  panel=$(xdotool search --onlyvisible --name "^Quintrel" | head -1)
  board=$(xdotool search --onlyvisible --name "^Virtual board$" | head -1)
  xdotool windowactivate --sync "$panel"
  sleep 0.3
  xdotool key alt+p
  sleep 0.3
  xdotool key c
  sleep 0.5
  xdotool key alt+m
  sleep 0.3
  xdotool key o
  sleep 1
  local poses
  poses=$(xdotool search --onlyvisible --name "^Poses$" | head -1)
  # Side by side, none hiding another.
  xdotool windowmove "$panel" 10 40
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$panel")"
  xdotool windowmove "$board" $((X + WIDTH + 12)) 40
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$board")"
  xdotool windowmove "$poses" $((X + WIDTH + 12)) 40
  sleep 0.5

  eval "$(xdotool getwindowgeometry --shell "$panel")"
  local left=$X top=$((Y - 1))
  # One number per servo, in page steps (5 positions) from the centre:
  # clicking the servo's number centres it, a click in the groove above or
  # below its handle takes one page step and the focus, Page Up or Page Down
  # the rest.
  pose() {
    local servo=0 steps
    for steps in "$@"; do
      local x=$((left + 28 + 40 * servo))
      click "$x" $((top + 342))
      if [ "$steps" -gt 0 ]; then
        click "$x" $((top + 175))
        for _ in $(seq $((steps - 1))); do xdotool key Page_Up; done
      elif [ "$steps" -lt 0 ]; then
        click "$x" $((top + 300))
        for _ in $(seq $((-steps - 1))); do xdotool key Page_Down; done
      fi
      servo=$((servo + 1))
    done
  }
  toggle() {
    local output
    for output in "$@"; do click $((left + 28 + 40 * (output - 1))) $((top + 60)); done
  }
  add_pose "$poses" "Home"
  pose 8 5 2 -1 -4 -7 -4 2
  toggle 1 2
  add_pose "$poses" "Wave up"
  pose -6 -2 3 7 4 0 -5 -8
  toggle 1 2 7 8
  add_pose "$poses" "Wave down"
  # Wave down travels for 2000 ms.
  xdotool key Right
  xdotool type --delay 20 "2000"
  xdotool key Return
  sleep 0.3
  xdotool mousemove 1190 510
  # From Wave down to Home (1000 ms, hold 500), on to Wave up (1000 ms, hold
  # 500), then 800 ms into the 2000 ms travel to Wave down.
  xdotool key alt+p
  sleep 3.8
  eval "$(xdotool getwindowgeometry --shell "$poses")"
  local right=$((X + WIDTH + 10))
  # The three windows with their frames, on the empty screen's black, which
  # is cut away.
  finish_shot "$picture" "$((right - left + 20))x520+$((left - 10))+0" "$app" "$wm" "$xvfb"
}

if [ "${1:-}" = poses ]; then
  shoot_poses docs/poses.png
  exit 0
fi
if [ "${1:-}" = sequence ]; then
  shoot_sequence docs/sequence.png
  exit 0
fi
shoot build/app/quintrel docs/screenshot.png no 0
shoot build/demo/quintrel-demo docs/demo.png yes 330
