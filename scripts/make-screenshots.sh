#!/usr/bin/env bash
# Makes the README's screenshots: the player window playing the sample
# recording, once with its Chinese menus and once, after Ctrl+L, with the
# English ones, on a virtual X server of its own (never a desktop's screen).
# usage: scripts/make-screenshots.sh [BUILD_DIR [OUT_DIR]]
#        (defaults build/normal and docs; writes screenshot-zh.png and
#        screenshot-en.png)
set -euo pipefail
name=make-screenshots
source "$(dirname "$0")/screenshot-support.sh" "$@"

sample=$build/sample/sample.ifv
start_work "$player" "$sample"
start_playing "$sample"
# A few seconds in, where the test pattern has moved.
sleep 3
capture "$out/screenshot-zh.png"

window=$(window_id)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers ctrl+l
# The menu bar is drawn anew in English: compare only the top rows.
convert "$out/screenshot-zh.png" -crop x24+0+0 +repage "$work/zh-menu.png"
menu_changed() {
  capture "$work/en.png" && convert "$work/en.png" -crop x24+0+0 +repage "$work/en-menu.png" &&
    [ "$(compare -metric AE "$work/en-menu.png" "$work/zh-menu.png" null: 2>&1 || true)" != 0 ]
}
eventually 10 menu_changed || { echo "make-screenshots: Ctrl+L did not switch the menus" >&2; exit 1; }
cp "$work/en.png" "$out/screenshot-en.png"
echo "wrote $out/screenshot-zh.png and $out/screenshot-en.png"
