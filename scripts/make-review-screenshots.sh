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
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/normal}")
out=$(realpath -m "${2:-docs}")

if [ -z "${HALVERA_SCREENSHOT_SERVER:-}" ]; then
  exec env HALVERA_SCREENSHOT_SERVER=1 bash scripts/with-x-server.sh bash "$0" "$build" "$out"
fi

player=$build/ui/halvera
recmaker=$build/tools/recmaker/halvera-recmaker
for file in "$player" "$recmaker"; do
  [ -e "$file" ] || { echo "make-review-screenshots: $file is missing; build first" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d /tmp/halvera-review-screenshots-XXXXXX)
pid=""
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

bash scripts/make-h264.sh "$work/hd.264" 1920x1080 20 testsrc2 0 --preset veryfast >"$work/make.log" 2>&1
"$recmaker" -o "$work/hd.ifv" --h264 "$work/hd.264" --width 1920 --height 1080 >>"$work/make.log" 2>&1

source "$(dirname "${BASH_SOURCE[0]}")/eventually.sh"
window_id() { xdotool search --onlyvisible --pid "$pid" --name '^Halvera$' 2>/dev/null | head -n1; }
window_shown() { [ -n "$(window_id)" ]; }
capture() { import -window "$(window_id)" "$1" 2>/dev/null; }
capture_screen() { import -window root "$1" 2>/dev/null; }
differs() { capture "$work/now.png" && [ "$(compare -metric AE "$work/now.png" "$1" null: 2>&1 || true)" != 0 ]; }
settled() { capture "$work/a.png" && sleep 0.3 && capture "$work/b.png" &&
  [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" = 0 ]; }

SDL_AUDIODRIVER=dummy "$player" "$work/hd.ifv" >"$work/player.log" 2>&1 &
pid=$!
eventually 30 window_shown || { echo "make-review-screenshots: no window: $(head -c 300 "$work/player.log")" >&2; exit 1; }
capture "$work/first.png"
eventually 30 differs "$work/first.png" || { echo "make-review-screenshots: the recording does not play" >&2; exit 1; }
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
