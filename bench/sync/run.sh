#!/usr/bin/env bash
# Sound against picture, measured from outside: the player `halvera` against
# mpv 0.35 under the same measure, one after the other on one virtual X
# server with SDL's disk audio driver.
#   The recording: 352x288 at 25 frames/s, black with a white flash of
#   3 frames at every 10 s, and 8000 Hz sound, silent but for a 1 kHz beep of
#   100 ms at every 10 s, both stamped alike (made here with ffmpeg's lavfi
#   sources, libx264 as scripts/make-h264.sh encodes, sox and
#   halvera-recmaker). mpv plays the same recording exported with
#   halvera-export (--no-config --vo=x11 --ao=sdl, 16-bit 8000 Hz mono, and
#   SDL device buffers of 256 samples (--sdl-buflen=0.032), as the player's).
#   The flash: a small X program (flash_beep_watch.c, built here with cc)
#   reads one pixel of the picture off the screen every millisecond.
#   The beep: the same program follows the growth of SDL's disk audio file
#   (SDL_DISKAUDIOFILE); the driver writes a device buffer and sleeps as
#   long as it lasts, and the C library gathers its writes into 4 KiB, so a
#   sample plays a device buffer after the growth that brought it, less how
#   far it lies before the file's new end.
#   Printed: sound minus picture (ms) for each flash, per player, their
#   medians and spread, and the machine's load. Goal: halvera's within
#   ±30 ms of mpv's, and flat over the run.
# usage: bench/sync/run.sh [BUILD_DIR] [SECONDS]   (default build/normal, 180 s;
#        needs the targets halvera, halvera-recmaker and halvera-export built;
#        needs mpv, Xvfb, xdotool, xwininfo, sox, ffmpeg and cc with libx11-dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
seconds=${2:-180}
halvera=$build/ui/halvera
recmaker=$build/tools/recmaker/halvera-recmaker
exporter=$build/tools/export/halvera-export

if [ "${HALVERA_SYNC_BENCH_INNER:-}" != 1 ]; then
  HALVERA_SYNC_BENCH_INNER=1 exec bash "$root/scripts/with-x-server.sh" bash "$0" "$build" "$seconds"
fi

work=$(mktemp -d)
player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
  [ -n "${HALVERA_SYNC_BENCH_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done

# ---- The recording: a flash and a beep at every 10 s, 5 s in. ----
length=$((seconds + 10))
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=black:size=352x288:rate=25" -t "$length" \
  -vf "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(mod(t+5\,10)\,0\,0.11)'" \
  -c:v libx264 -threads 1 -pix_fmt yuv420p -bf 0 -g 50 -keyint_min 50 -sc_threshold 0 \
  -x264-params repeat-headers=1 -f h264 "$work/flash.264"
sox -n -r 8000 -c 1 -b 16 -e signed-integer -t raw "$work/beep.pcm" \
  synth 0.1 sine 1000 vol 0.5 pad 5 4.9 repeat $((length / 10 - 1))
"$recmaker" -o "$work/sync.ifv" --h264 "$work/flash.264" --pcm "$work/beep.pcm" \
  --width 352 --height 288 --segment-frames 250
"$exporter" "$work/sync.ifv" "$work/sync.mp4" >/dev/null
cc -O2 -o "$work/watch" "$root/bench/sync/flash_beep_watch.c" -lX11

# The screen point at the middle of the picture of the window found by "$@".
picture_point() {
  local window="" x y w h
  for _ in $(seq 100); do
    window=$("$@" 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || return 1
  sleep 1  # the window settles to the picture's size
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
  w=$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')
  h=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
  # The player's window has its menu above the picture and controls below.
  echo $((x + w / 2)) $((y + h * 2 / 5))
}

# Plays with "$@" (the window found by FIND) and prints one offset (ms) per flash.
measure() {  # NAME FIND -- COMMAND...
  local name=$1 find=$2
  shift 3
  rm -f "$work/$name.raw"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/$name.raw "$@" >/dev/null 2>"$work/$name.err" &
  player=$!
  local point
  point=$(picture_point $find) || { echo "no $name window" >&2; return 1; }
  # shellcheck disable=SC2086
  "$work/watch" $point "$work/$name.raw" 8000 256 "$seconds" >"$work/$name.events"
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  player=""
  # Each flash with the beep nearest to it, within 2 s.
  awk '$1 == "flash" { f[nf++] = $2 } $1 == "beep" { b[nb++] = $2 }
       END { for (i = 0; i < nf; i++) { best = ""; for (j = 0; j < nb; j++) { d = b[j] - f[i]
               if ((d < 0 ? -d : d) < 2e6 && (best == "" || (d < 0 ? -d : d) < (best < 0 ? -best : best))) best = d }
             if (best != "") printf "%.1f\n", best / 1000 } }' "$work/$name.events"
}

# "MEDIAN MIN MAX COUNT" of numbers one a line.
summary() {
  sort -n | awk 'NF { v[n++] = $1 } END { if (!n) { print "none"; exit }
                 printf "median %+.1f, min %+.1f, max %+.1f, %d flashes", v[int((n - 1) / 2)], v[0], v[n - 1], n }'
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
ours=$(measure halvera "xdotool search --onlyvisible --name ^Halvera$" -- "$halvera" "$work/sync.ifv")
echo "load average after halvera: $(cut -d' ' -f1-3 /proc/loadavg)"
theirs=$(measure mpv "xdotool search --onlyvisible --class mpv" -- \
  mpv --no-config --vo=x11 --ao=sdl --sdl-buflen=0.032 --audio-format=s16 --audio-samplerate=8000 --audio-channels=mono --really-quiet "$work/sync.mp4")
echo "load average after mpv: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "sound minus picture, ms, one per flash (every 10 s):"
echo "  halvera: $(echo $ours)"
echo "  mpv:     $(echo $theirs)"
echo "halvera: $(summary <<<"$ours")"
echo "mpv:     $(summary <<<"$theirs")"
awk -v a="$(sort -n <<<"$ours" | awk '{ v[n++] = $1 } END { print v[int((n - 1) / 2)] }')" \
    -v b="$(sort -n <<<"$theirs" | awk '{ v[n++] = $1 } END { print v[int((n - 1) / 2)] }')" \
  'BEGIN { printf "halvera minus mpv (medians): %+.1f ms (goal within ±30)\n", a - b }'
