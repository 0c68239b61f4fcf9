#!/usr/bin/env bash
# The real program on a virtual X server, driven as a user drives it:
# Ctrl+Enter while a recording plays covers the screen with the picture, Esc
# puts the window back with its size and place; the window manager is told
# the window's minimum size; a missing recording shows one "Failed to load
# file!" box, and closing the main window while it shows ends the program.
# usage: window_end_to_end_test.sh HALVERA RECORDING CLOSE_WINDOW WORK_DIR
# (run under scripts/with-x-server.sh)
set -euo pipefail
halvera=$1 recording=$2 close_window=$3 work=$4
mkdir -p "$work"
player=""

source "$(dirname "${BASH_SOURCE[0]}")/x_test_support.sh"

# "X Y WIDTH HEIGHT" of the window, as the X server has it.
geometry() {
  local x y w h
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
  w=$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')
  h=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
  echo "$x $y $w $h"
}
has_geometry() { [ "$(geometry)" = "$1" ]; }

eventually 30 server_answers || fail "the X server on $DISPLAY does not answer"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# ---- Full screen and back. ----
play_in_window "full screen" "$recording"
# The fit to the picture has landed once the size stands still.
stable() { local g; g=$(geometry) && sleep 0.5 && [ "$(geometry)" = "$g" ]; }
eventually 10 stable || fail "the window does not settle"
before=$(geometry)
read -r _ _ before_w before_h <<<"$before"

min_w=$(xprop -id "$window" WM_NORMAL_HINTS | awk '/minimum size/ { print $5 }')
# No window manager frames the window here, so the whole 355 is the window's.
[ "$min_w" = 355 ] || fail "the window manager is told a minimum width of '$min_w', not 355"

# The bottom-right quarter of the screen lies outside the window.
[ "$before_w" -lt $((screen_w / 2)) ] && [ "$before_h" -lt $((screen_h / 2)) ] || fail "window too large: $before"
corner="$((screen_w / 4))x$((screen_h / 4))+$((screen_w * 5 / 8))+$((screen_h * 5 / 8))"
coloured "$corner" && fail "the screen's corner shows the picture before full screen"

press ctrl+Return
eventually 10 has_geometry "0 0 $screen_w $screen_h" || fail "Ctrl+Enter: the window is $(geometry), not the screen"
eventually 10 coloured "$corner" || fail "Ctrl+Enter: the picture does not cover the screen"

press Escape
eventually 10 has_geometry "$before" || fail "Esc: the window is $(geometry), not $before"
uncoloured() { ! coloured "$1"; }
eventually 10 uncoloured "$corner" || fail "Esc: the picture still covers the screen"
kill -0 "$player" || fail "the player ended"
"$close_window" "$window"
eventually 20 bash -c "! kill -0 $player 2>/dev/null" || fail "the player did not end when its window closed"
wait "$player" || fail "the player ended with status $?"
player=""

# ---- A missing recording: one box; close the window while it shows. ----
missing=/nonexistent-$$.ifv
require_x_server "missing recording"
"$halvera" "$missing" &
player=$!
eventually 30 find_window || fail "no window for the missing recording"
failure_boxes() { xdotool search --all --onlyvisible --pid "$player" --name '^Failed to load file!$' 2>/dev/null | wc -l; }
player_windows() { xdotool search --onlyvisible --pid "$player" 2>/dev/null | sort; }
box_shown() { [ "$(failure_boxes)" -ge 1 ]; }
eventually 30 box_shown || fail "no failure box appeared for $missing"
# Both playback threads are over once neither is listed; whatever they
# posted to the window is handled before the open dialog that Ctrl+O
# brings, so the boxes counted then are all there will be.
loops_over() { ! grep -qx 'halvera-video\|halvera-audio' /proc/"$player"/task/*/comm 2>/dev/null; }
eventually 30 loops_over || fail "the playback threads of the failed run did not end"
windows=$(player_windows)
press ctrl+o
new_window() { comm -13 <(echo "$windows") <(player_windows) | head -n1; }
dialog_shown() { [ -n "$(new_window)" ]; }
eventually 30 dialog_shown || fail "Ctrl+O brought no open dialog"
[ "$(failure_boxes)" = 1 ] || fail "one failure showed $(failure_boxes) boxes"
dialog=$(new_window)
xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
xdotool key --clearmodifiers Escape
dialog_gone() { [ -z "$(new_window)" ]; }
eventually 30 dialog_gone || fail "Esc did not close the open dialog"
"$close_window" "$window"
eventually 20 bash -c "! kill -0 $player 2>/dev/null" || fail "the player stayed alive with its box after its window closed"
status=0
wait "$player" || status=$?
player=""
[ "$status" = 0 ] || fail "closed with the failure box shown, the player ended with status $status"
echo "window end-to-end: pass"
