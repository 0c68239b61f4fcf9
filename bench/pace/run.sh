#!/usr/bin/env bash
# The picture's time line against the wall clock in the real player under
# Xvfb, from its own picture trace (HALVERA_TRACE_PICTURES): a 20 s 704x576
# recording at 1x beside two busy processes (`yes > /dev/null`), from its
# first shown picture to its last (goal: 20 s +- 0.3 s); and a 40 s
# 1920x1080 recording with a key frame every second at 8x, from the rate
# change to the last picture (goal: within 5.5 s). Prints each figure, the
# pictures shown, and the machine's load.
# usage: bench/pace/run.sh [BUILD_DIR]   (needs halvera and halvera-recmaker
#        built, Xvfb, xdotool and ffmpeg)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
halvera=$build/ui/halvera
recmaker=$build/tools/recmaker/halvera-recmaker

if [ "${HALVERA_PACE_BENCH_INNER:-}" != 1 ]; then
  HALVERA_PACE_BENCH_INNER=1 exec bash "$root/scripts/with-x-server.sh" bash "$0" "$build"
fi

source "$root/bench/player-work.sh"
export SDL_AUDIODRIVER=dummy

bash "$root/scripts/make-h264.sh" "$work/sd.264" 704x576 20 >/dev/null 2>&1
"$recmaker" -o "$work/sd.ifv" --h264 "$work/sd.264" --width 704 --height 576 >/dev/null
bash "$root/scripts/make-h264.sh" "$work/hd.264" 1920x1080 40 testsrc2 0 --bitrate 6M --keyint 25 --preset veryfast >/dev/null 2>&1
"$recmaker" -o "$work/hd.ifv" --h264 "$work/hd.264" --width 1920 --height 1080 >/dev/null

# "FIRST_US LAST_US COUNT" of the blits in a trace.
blits() { awk '$1 == "picture-trace" && $2 == "blit" { if (!n++) f = $3; l = $3 } END { print f, l, n }' "$1"; }
window_of() { xdotool search --pid "$1" 2>/dev/null | tail -1; }
ended() { ! kill -0 "$player" 2>/dev/null; }

# ---- 1x beside two busy processes ----
for _ in 1 2; do yes > /dev/null & busy+=($!); done
HALVERA_TRACE_PICTURES=1 "$halvera" "$work/sd.ifv" 2>"$work/sd.trace" >/dev/null &
player=$!
eventually 60 bash -c "[ \$(grep -c 'picture-trace blit' '$work/sd.trace') -ge 500 ]" ||
  { echo "the 1x run did not show its 500 pictures" >&2; exit 1; }
sleep 1
kill "$player"; wait "$player" 2>/dev/null || true; player=""
for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
busy=()
read -r first last count < <(blits "$work/sd.trace")
awk -v f="$first" -v l="$last" -v n="$count" 'BEGIN {
  printf "1x, 704x576, 20 s, two busy processes: last picture %.3f s after the first (goal 19.96 s +- 0.3; %d pictures)\n", (l - f) / 1e6, n }'

# ---- 8x on 1080p ----
HALVERA_TRACE_PICTURES=1 "$halvera" "$work/hd.ifv" 2>"$work/hd.trace" >/dev/null &
player=$!
eventually 30 bash -c "grep -q 'picture-trace blit' '$work/hd.trace'" || { echo "no picture" >&2; exit 1; }
window=$(window_of "$player")
xdotool windowfocus --sync "$window" 2>/dev/null || true
# The trace's times are the monotonic clock's; the key press is timed on
# the real-time clock and moved onto it.
offset_ns=$(python3 -c 'import time; print(time.time_ns() - time.monotonic_ns())')
changed=$(($(date +%s%N) - offset_ns))
xdotool key --clearmodifiers 8
# After the last picture the window shows no more: wait until the trace
# has had no new picture for two seconds.
quiet_for_two_seconds() {
  local before
  before=$(grep -c 'picture-trace blit' "$work/hd.trace")
  sleep 2
  [ "$(grep -c 'picture-trace blit' "$work/hd.trace")" = "$before" ]
}
eventually 90 quiet_for_two_seconds || { echo "8x did not reach the end" >&2; exit 1; }
kill "$player"; wait "$player" 2>/dev/null || true; player=""
read -r first last count < <(blits "$work/hd.trace")
awk -v c="$changed" -v l="$last" -v n="$count" -v f="$first" 'BEGIN {
  printf "8x, 1920x1080, 40 s, a key frame every second: last picture %.3f s after the rate change (goal 5.5 s; %d pictures)\n", (l - c / 1000) / 1e6, n }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
