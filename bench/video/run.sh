#!/usr/bin/env bash
# Decode speed of the player's video path against ffmpeg's single-thread
# decode of the same 60 s stream, 704x576 unless SIZE says otherwise
# (1920x1080 for a camera's HD recording).
# usage: bench/video/run.sh [BUILD_DIR] [SIZE]   (default build/normal;
#        needs the targets halvera-recmaker and video_bench built)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
size=${2:-704x576}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/make-h264.sh" "$work/bench.264" "$size" 60
"$build/tools/recmaker/halvera-recmaker" -o "$work/bench.ifv" --h264 "$work/bench.264" \
  --width "${size%x*}" --height "${size#*x}" --segment-frames 250

frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of default=nokey=1:noprint_wrappers=1 "$work/bench.264")
# Best of three runs each, taken in turns, so that a busy machine hurts both
# sides alike.
ffmpeg_seconds= ours_seconds= ours=
for run in 1 2 3; do
  line=$(ffmpeg -nostdin -hide_banner -benchmark -threads 1 -i "$work/bench.264" -f null - 2>&1 | grep 'rtime=')
  seconds=$(sed -E 's/.*rtime=([0-9.]+)s.*/\1/' <<<"$line")
  ffmpeg_seconds=$(awk -v a="$seconds" -v b="${ffmpeg_seconds:-$seconds}" 'BEGIN {print (a < b ? a : b)}')

  output=$("$build/bench/video/video_bench" "$work/bench.ifv")
  seconds=$(awk '/^decode_copy_seconds/ {print $2}' <<<"$output")
  if [ -z "$ours_seconds" ] || awk -v a="$seconds" -v b="$ours_seconds" 'BEGIN {exit !(a < b)}'; then
    ours_seconds=$seconds ours=$output
  fi
done
echo "$ours"
with_present=$(awk '/^with_present_fps/ {print $2}' <<<"$ours")

awk -v f="$frames" -v fs="$ffmpeg_seconds" -v os="$ours_seconds" -v wp="$with_present" 'BEGIN {
  printf "ffmpeg -threads 1: %d frames in %.3f s, %.1f fps\n", f, fs, f / fs
  printf "decode + copy:     %.1f fps, ratio to ffmpeg %.2f (goal 0.80)\n", f / os, fs / os
  printf "with present:      %.1f fps, ratio to ffmpeg %.2f\n", wp, wp / (f / fs)
}'
