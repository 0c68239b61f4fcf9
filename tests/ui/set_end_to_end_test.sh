#!/usr/bin/env bash
# A recorder's folder in the real program on a virtual X server, tried as a
# user tries it: `halvera --at 14:05:02 FOLDER` opens the set where it was
# asked, the day bar under the controls shows recorded spans, the wheel over
# it zooms it, and the set plays on. With SCREENSHOT given, the window with
# its day bar over the whole set is saved there (the README's picture).
# usage: set_end_to_end_test.sh HALVERA FOLDER CLOSE_WINDOW WORK_DIR [SCREENSHOT]
# (run under scripts/with-x-server.sh)
set -euo pipefail
halvera=$1 folder=$2 close_window=$3 work=$4 screenshot=${5:-}
mkdir -p "$work"
player=""

source "$(dirname "${BASH_SOURCE[0]}")/x_test_support.sh"

# The window's bottom rows, where the day bar stands.
bar_of() {
  capture "$work/window.png" &&
    convert "$work/window.png" -gravity South -crop 0x30+0+0 +repage "$1"
}
# Pixels of the bar's recorded colour (46,139,87) in the bar.
recorded_pixels() {
  bar_of "$work/bar.png" &&
    convert "$work/bar.png" -fill black +opaque "rgb(46,139,87)" -fill white -opaque "rgb(46,139,87)" \
      -format '%[fx:round(mean*w*h)]' info:
}
shows_recorded() { [ "$(recorded_pixels)" -gt 20 ]; }

eventually 30 server_answers || fail "the X server on $DISPLAY does not answer"
require_x_server "a set"
SDL_AUDIODRIVER=dummy "$halvera" --at 14:05:02 "$folder" >"$work/player.log" 2>&1 &
player=$!
eventually 30 find_window || fail "no window: $(head -c 300 "$work/player.log")"
eventually 30 playing || fail "the set does not play"
eventually 10 shows_recorded || fail "the day bar shows no recorded span"
before=$(recorded_pixels)
if [ -n "$screenshot" ]; then
  sleep 1
  capture "$screenshot"
fi

# Zoom in over the middle of the bar: the spans widen.
read -r wx wy ww wh < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 }
       /Height:/ { h = $2 } END { print x, y, w, h }')
xdotool mousemove $((wx + ww * 3 / 4)) $((wy + wh - 20))
for _ in 1 2 3 4 5 6; do xdotool click 4; sleep 0.1; done
zoomed() { [ "$(recorded_pixels)" != "$before" ]; }
eventually 10 zoomed || fail "the wheel does not zoom the day bar"
eventually 10 playing || fail "the set does not play on"

"$close_window" "$window"
wait "$player" || fail "the player did not end cleanly"
echo "PASS"
