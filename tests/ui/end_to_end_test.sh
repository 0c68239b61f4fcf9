#!/usr/bin/env bash
# The real program on a virtual X server: it plays a recording named on the
# command line, pauses with Ctrl+P, steps with Space, closes the recording
# with Ctrl+C, and ends cleanly when its window is closed while it plays.
# usage: end_to_end_test.sh HALVERA RECORDING CLOSE_WINDOW WORK_DIR
# (run under scripts/with-x-server.sh)
set -euo pipefail
halvera=$1 recording=$2 close_window=$3 work=$4
mkdir -p "$work"
player=""

source "$(dirname "${BASH_SOURCE[0]}")/x_test_support.sh"

# The middle of the picture area (below the menu bar, above the slider).
shot() {
  import -window "$window" "$work/window.png" 2>/dev/null || return 1
  local w h
  read -r w h < <(identify -format '%w %h' "$work/window.png")
  convert "$work/window.png" -crop "$((w * 6 / 10))x$((h * 4 / 10))+$((w * 2 / 10))+$((h * 15 / 100))" +repage "$work/$1.png"
}

saturation() { convert "$work/$1.png" -colorspace HSL -channel G -separate -format '%[fx:mean]' info:; }

# The test pattern is strongly coloured; the idle bitmap is grey.
shows_pattern() { shot current && awk -v s="$(saturation current)" 'BEGIN { exit !(s > 0.3) }'; }
shows_idle_bitmap() { shot current && awk -v s="$(saturation current)" 'BEGIN { exit !(s < 0.15) }'; }

same_picture() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" = 0 ]; }

# Two shots 500 ms apart that differ: the picture moves.
moving() { shot a && sleep 0.5 && shot b && ! same_picture a b; }
# Three shots 400 ms apart that agree: the picture stands still.
standing() { shot a && sleep 0.4 && shot b && sleep 0.4 && shot c && same_picture a b && same_picture b c; }

no_message_box() {
  ! xdotool search --onlyvisible --name 'Failed to load file!|Notice' >/dev/null 2>&1
}

# The X server answers before the player starts, so a slow server start on a
# busy machine is not taken for a player that cannot open its window.
eventually 30 server_answers || fail "the X server on $DISPLAY does not answer"

# ---- First run: play, pause, step, close the recording. ----
require_x_server "first run"
"$halvera" "$recording" &
player=$!
eventually 30 find_window || fail "no window"
eventually 30 shows_pattern || fail "the picture area does not show the recording"
eventually 10 moving || fail "the picture does not move while playing"

press ctrl+p
eventually 10 standing || fail "Ctrl+P did not pause"
cp "$work/c.png" "$work/paused.png"

press space
stepped() { shot step && ! same_picture step paused; }
eventually 10 stepped || fail "Space did not show the next frame"
eventually 10 standing || fail "the picture moves on after a single step"

press ctrl+c
eventually 10 shows_idle_bitmap || fail "Ctrl+C did not bring back the idle picture"
kill -0 "$player" || fail "the player ended on Ctrl+C"
no_message_box || fail "a message box appeared"
"$close_window" "$window"
eventually 20 bash -c "! kill -0 $player 2>/dev/null" || fail "the player did not end when its window closed"
wait "$player" || fail "the player ended with status $?"
player=""

# ---- Second run: close the window while the recording plays. ----
require_x_server "second run"
"$halvera" "$recording" &
player=$!
eventually 30 find_window || fail "no window on the second run"
eventually 30 shows_pattern || fail "the second run shows no picture"
eventually 10 moving || fail "the second run does not play"
no_message_box || fail "a message box appeared while playing"
"$close_window" "$window"
eventually 20 bash -c "! kill -0 $player 2>/dev/null" || fail "the player did not end when closed while playing"
status=0
wait "$player" || status=$?
player=""
[ "$status" = 0 ] || fail "closed while playing, the player ended with status $status"
echo "end-to-end: pass"
