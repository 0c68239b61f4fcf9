#!/usr/bin/env bash
# Encodes a test pattern as an H.264 Annex B stream with an IDR key frame (and
# its parameter sets) every 50 frames at 25 frames/s. Without B-FRAMES (or
# with 0) the stream has no B-frames, as the recorder's own encoder writes;
# with B-FRAMES it is High profile with that many B-frames between
# references, as some recorders write.
#
# Options, after the arguments, make streams as cameras write them:
#   --bitrate RATE    rate control at RATE bits/s (6M, 12M, 800k), never above
#                     it over 0.4 s (-maxrate RATE, -bufsize 0.4 x RATE), as a
#                     camera's encoder holds its rate; no frame is larger
#                     than the 0.4 s
#   --noise STRENGTH  grain over the pattern, 1 to 100 (40 is a camera's at
#                     night): a fixed grain of STRENGTH and grain of a quarter
#                     of it that changes every frame. A plain pattern
#                     compresses far better than a camera's picture; with
#                     grain 40, --bitrate 6M at 1920x1080 makes key frames
#                     of 150 to 300 KB, as cameras write
#   --keyint FRAMES   a key frame every FRAMES frames (default 50, 2 s;
#                     cameras write one every 1 to 2 s)
#   --preset NAME     libx264's preset (default medium); veryfast encodes
#                     large pictures several times faster
# usage: make-h264.sh OUT.264 WIDTHxHEIGHT SECONDS [PATTERN] [B-FRAMES] [OPTION VALUE]...
#   e.g. make-h264.sh hd.264 1920x1080 1 testsrc2 0 --bitrate 6M --noise 40 --preset veryfast
set -euo pipefail
usage() {
  sed -n 's/^# usage: /usage: /p' "$0" >&2
  exit 2
}
[ $# -ge 3 ] || usage
out=$1 size=$2 seconds=$3
shift 3
positional=() bitrate= noise=0 keyint=50 preset=medium
while [ $# -gt 0 ]; do
  case $1 in
    --bitrate | --noise | --keyint | --preset)
      [ $# -ge 2 ] || usage
      case $1 in
        --bitrate) bitrate=$2 ;;
        --noise) noise=$2 ;;
        --keyint) keyint=$2 ;;
        --preset) preset=$2 ;;
      esac
      shift 2 ;;
    --*) usage ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -le 2 ] || usage
pattern=${positional[0]:-testsrc2} bframes=${positional[1]:-0}

profile=() params=repeat-headers=1
if [ "$bframes" -gt 0 ]; then profile=(-profile:v high) params+=:b-adapt=0; fi
filters=()
if [ "$noise" -gt 0 ]; then
  filters=(-vf "noise=alls=${noise}:allf=u,noise=alls=$(((noise + 3) / 4)):allf=t+u")
fi
rate=()
if [ -n "$bitrate" ]; then
  bits=$(awk -v r="$bitrate" 'BEGIN {
    n = r + 0; s = substr(r, length(r)); if (s == "k" || s == "K") n *= 1000; else if (s == "M") n *= 1000000
    if (n <= 0) exit 1; printf "%d", n }') || usage
  rate=(-b:v "$bits" -maxrate "$bits" -bufsize $((bits * 2 / 5)))
fi
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "${pattern}=size=${size}:rate=25" -t "$seconds" "${filters[@]}" \
  -c:v libx264 -preset "$preset" -threads 1 -pix_fmt yuv420p -bf "$bframes" "${profile[@]}" \
  -g "$keyint" -keyint_min "$keyint" -sc_threshold 0 "${rate[@]}" \
  -x264-params "$params" -f h264 "$out"
