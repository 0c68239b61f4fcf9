#!/usr/bin/env bash
# Makes the README's screenshots of the Review menu's view, on a virtual X
# server of its own: a 1920x1080 recording paused and zoomed into its time
# code with the mouse wheel (the overview in the corner), and the same in
# full screen on the 5:4 screen, whole again, in its own proportions with
# black bars above and below.
# usage: scripts/make-review-screenshots.sh [BUILD_DIR [OUT_DIR]]
#        (defaults build/normal and docs; writes screenshot-zoom.png and
#        screenshot-fullscreen.png)
set -euo pipefail
name=make-review-screenshots
source "$(dirname "$0")/screenshot-support.sh" "$@"

recmaker=$build/tools/recmaker/halvera-recmaker
start_work "$player" "$recmaker"

bash scripts/make-h264.sh "$work/hd.264" 1920x1080 20 testsrc2 0 --preset veryfast >"$work/make.log" 2>&1
"$recmaker" -o "$work/hd.ifv" --h264 "$work/hd.264" --width 1920 --height 1080 >>"$work/make.log" 2>&1

capture_screen() { import -window root "$1" 2>/dev/null; }
settled() { capture "$work/a.png" && sleep 0.3 && capture "$work/b.png" &&
  [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" = 0 ]; }

start_playing "$work/hd.ifv"
sleep 2
window=$(window_id)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers ctrl+p
# The wheel over the time code in the picture's top left corner: 4x.
xdotool mousemove --window "$window" 2 24
for _ in $(seq 8); do xdotool click 4; done
xdotool mousemove --window "$window" 700 400  # the pointer off the time code
eventually 10 settled || { echo "make-review-screenshots: the zoomed picture does not settle" >&2; exit 1; }
capture "$out/screenshot-zoom.png"

xdotool key --clearmodifiers ctrl+Return
sleep 1
xdotool key --clearmodifiers alt+BackSpace
eventually 10 settled || { echo "make-review-screenshots: the full screen does not settle" >&2; exit 1; }
capture_screen "$out/screenshot-fullscreen.png"
echo "wrote $out/screenshot-zoom.png and $out/screenshot-fullscreen.png"
