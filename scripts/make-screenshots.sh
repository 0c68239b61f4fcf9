#!/usr/bin/env bash
# Makes the README's screenshots: the player window playing the sample
# recording, once with its Chinese menus and once, after Ctrl+L, with the
# English ones, on a virtual X server of its own (never a desktop's screen).
# usage: scripts/make-screenshots.sh [BUILD_DIR [OUT_DIR]]
#        (defaults build/normal and docs; writes screenshot-zh.png and
#        screenshot-en.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/normal}")
out=$(realpath -m "${2:-docs}")

if [ -z "${HALVERA_SCREENSHOT_SERVER:-}" ]; then
  exec env HALVERA_SCREENSHOT_SERVER=1 bash scripts/with-x-server.sh bash "$0" "$build" "$out"
fi

player=$build/ui/halvera
sample=$build/sample/sample.ifv
for file in "$player" "$sample"; do
  [ -e "$file" ] || { echo "make-screenshots: $file is missing; build first" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d /tmp/halvera-screenshots-XXXXXX)
pid=""
# Ends the player and keeps the script's own exit status.
cleanup() {
  local status=$?
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/eventually.sh"
window_id() { xdotool search --onlyvisible --pid "$pid" --name '^Halvera$' 2>/dev/null | head -n1; }
window_shown() { [ -n "$(window_id)" ]; }
# The picture has moved on since the last capture: playback is under way.
capture() { import -window "$(window_id)" "$1" 2>/dev/null; }
differs() { capture "$work/now.png" && [ "$(compare -metric AE "$work/now.png" "$1" null: 2>&1 || true)" != 0 ]; }

SDL_AUDIODRIVER=dummy "$player" "$sample" >"$work/player.log" 2>&1 &
pid=$!
eventually 30 window_shown || { echo "make-screenshots: no window: $(head -c 300 "$work/player.log")" >&2; exit 1; }
capture "$work/first.png"
eventually 30 differs "$work/first.png" || { echo "make-screenshots: the recording does not play" >&2; exit 1; }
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
