#!/usr/bin/env bash
# Export speed of halvera-export against ffmpeg remuxing the same H.264 units
# from their elementary stream (-c:v copy) and encoding the same sound as AAC
# (-c:a aac), for a 60 s 704x576 recording with sound, both MP4s with their
# index at the front (fast start); and a join of 10 recordings of 6 s against
# exporting them one by one.
# usage: bench/export/run.sh [BUILD_DIR]   (default build/normal; needs the
#        targets halvera-recmaker and halvera-export built)
set -euo pipefail
source "$(dirname "$0")/bench-support.sh" "$@"
seconds_of_media=60

make_pattern_and_tone "$work/bench" $seconds_of_media
"$build/tools/recmaker/halvera-recmaker" -o "$work/bench.ifv" --h264 "$work/bench.264" --pcm "$work/bench.pcm" \
  --width 704 --height 576 --segment-frames 250
# The reference encodes exactly the sound that the export encodes.
"$build/tools/export/halvera-export" "$work/bench.ifv" "$work/sound.wav"

# Best of five runs each, taken in turns, so that a busy machine hurts both
# sides alike.
ours= reference=
for run in 1 2 3 4 5; do
  start=$(now)
  "$build/tools/export/halvera-export" "$work/bench.ifv" "$work/ours.mp4" --force
  ours=$(least "$(elapsed "$start" "$(now)")" "$ours")

  start=$(now)
  ffmpeg -nostdin -v error -y -f h264 -framerate 25 -i "$work/bench.264" -i "$work/sound.wav" \
    -map 0:v -map 1:a -c:v copy -c:a aac -b:a 32k -movflags +faststart "$work/reference.mp4"
  reference=$(least "$(elapsed "$start" "$(now)")" "$reference")
done

frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
  -of default=nokey=1:noprint_wrappers=1 "$work/ours.mp4")
awk -v m="$seconds_of_media" -v o="$ours" -v r="$reference" -v f="$frames" 'BEGIN {
  printf "media:            %d s, %d video frames, 704x576, 8000 Hz sound\n", m, f
  printf "halvera-export:   %.3f s, %.0fx real time (goal over 100x)\n", o, m / o
  printf "ffmpeg remux+aac: %.3f s, %.0fx real time\n", r, m / r
  printf "ratio:            %.2f of ffmpeg'"'"'s time (goal within 1.50)\n", o / r
}'

# Ten recordings of 6 s, a minute apart by their creation times: joined in
# one run against ten runs of one recording each.
make_pattern_and_tone "$work/part" 6
parts=()
for n in 0 1 2 3 4 5 6 7 8 9; do
  "$build/tools/recmaker/halvera-recmaker" -o "$work/part$n.ifv" --h264 "$work/part.264" --pcm "$work/part.pcm" \
    --width 704 --height 576 --segment-frames 50 --creation-time $((1700000000 + 60 * n))
  parts+=("$work/part$n.ifv")
done
joined= separate=
for run in 1 2 3; do
  start=$(now)
  "$build/tools/export/halvera-export" "${parts[@]}" "$work/joined.mp4" --force
  joined=$(least "$(elapsed "$start" "$(now)")" "$joined")

  start=$(now)
  for n in 0 1 2 3 4 5 6 7 8 9; do
    "$build/tools/export/halvera-export" "$work/part$n.ifv" "$work/single$n.mp4" --force
  done
  separate=$(least "$(elapsed "$start" "$(now)")" "$separate")
done
awk -v j="$joined" -v s="$separate" 'BEGIN {
  printf "join of 10 x 6 s: %.3f s; one by one %.3f s; ratio %.2f (goal at most 1.00)\n", j, s, j / s
}'
