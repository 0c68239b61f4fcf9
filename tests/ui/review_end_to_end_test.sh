#!/usr/bin/env bash
# The Review menu in the real program on a virtual X server, driven as a
# user drives it, with a 16:9 recording on the 5:4 screen: in full screen
# the picture keeps its proportions with black bars above and below, and
# Shift+A stretches it over the screen; paused in the window, the mouse
# wheel zooms into the picture (the overview appears in its corner) and
# Alt+Backspace shows exactly the whole picture again.
# usage: review_end_to_end_test.sh HALVERA WIDE_RECORDING WORK_DIR
# (run under scripts/with-x-server.sh)
set -euo pipefail
halvera=$1 recording=$2 work=$3
mkdir -p "$work"
player=""

source "$(dirname "${BASH_SOURCE[0]}")/x_test_support.sh"

# The middle of the 640x360 picture under the menu bar: the slider moves
# only on the position timer's second, and the window's colours change
# with its focus, so neither may count as a change of the picture.
picture_part="600x300+20+40"
capture() { import -window "$window" -crop "$picture_part" +repage "$1" 2>/dev/null; }
same_as() { capture "$work/now.png" && [ "$(compare -metric AE "$work/now.png" "$1" null: 2>&1 || true)" = 0 ]; }
differs_from() { capture "$work/now.png" && [ "$(compare -metric AE "$work/now.png" "$1" null: 2>&1 || true)" != 0 ]; }
still() { capture "$work/still.png" && sleep 0.5 && same_as "$work/still.png"; }

eventually 30 server_answers || fail "the X server on $DISPLAY does not answer"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

play_in_window "review" "$recording"

# ---- Full screen: a 16:9 picture on a 5:4 screen, bars above and below. ----
press ctrl+Return
bar_height=$(((screen_h - screen_w * 9 / 16) / 2))
top_bar="$((screen_w / 2))x$((bar_height / 2))+$((screen_w / 4))+$((bar_height / 4))"
middle="$((screen_w / 2))x$((bar_height / 2))+$((screen_w / 4))+$((screen_h / 2 - bar_height / 4))"
eventually 10 coloured "$middle" || fail "Ctrl+Enter: the picture does not show in the middle of the screen"
eventually 10 black "$top_bar" || fail "Ctrl+Enter: no black bar above the 16:9 picture"
press shift+a
eventually 10 coloured "$top_bar" || fail "Shift+A: the picture is not stretched over the screen"
press shift+a
eventually 10 black "$top_bar" || fail "Shift+A again: the bar does not come back"
press Escape

# ---- Paused in the window: the wheel zooms, Alt+Backspace shows it whole. ----
press ctrl+p
eventually 10 still || fail "Ctrl+P: the picture does not stand still"
capture "$work/whole.png"
xdotool mousemove --window "$window" 150 150
for _ in $(seq 8); do xdotool click 4; done
eventually 10 differs_from "$work/whole.png" || fail "the wheel does not zoom into the paused picture"
eventually 10 still || fail "the zoomed picture does not stand still"
press alt+BackSpace
eventually 10 same_as "$work/whole.png" || fail "Alt+Backspace: the whole picture does not come back as it was"

kill -0 "$player" || fail "the player ended"
kill "$player"
wait "$player" 2>/dev/null || true
player=""
echo "review end-to-end: pass"
