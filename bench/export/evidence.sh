#!/usr/bin/env bash
# Evidence exports of a one-hour 704x576 recording with sound against ffmpeg
# doing the same work, each side with its decoders' default threads (as many
# as the machine has):
#   --report  the export, the source's pictures decoded and hashed, and the
#             output's decoded and hashed, against ffmpeg remuxing the same
#             units with the sound as AAC, then `-f framemd5` of the H.264
#             stream and of the output
#   --verify  the output's SHA-256 and every picture's MD5 against
#             `ffmpeg -f framemd5` of the output and sha256sum
# The hour is one minute of stream repeated 60 times (halvera-recmaker
# --repeat): the same work to decode as an hour encoded, made in seconds.
# usage: bench/export/evidence.sh [BUILD_DIR]   (default build/normal; needs
#        halvera-recmaker and halvera-export built)
set -euo pipefail
source "$(dirname "$0")/bench-support.sh" "$@"
minutes=60

make_pattern_and_tone "$work/minute" 60
"$build/tools/recmaker/halvera-recmaker" -o "$work/hour.ifv" --h264 "$work/minute.264" --pcm "$work/minute.pcm" \
  --width 704 --height 576 --segment-frames 1500 --repeat $minutes
for n in $(seq $minutes); do cat "$work/minute.264"; done >"$work/hour.264"
"$build/tools/export/halvera-export" "$work/hour.ifv" "$work/sound.wav"

# Best of two runs each, taken in turns, so that a busy machine hurts both
# sides alike.
report= verify= remux= source= output= sums=
for run in 1 2; do
  start=$(now)
  "$build/tools/export/halvera-export" "$work/hour.ifv" "$work/ours.mp4" --force --report >/dev/null
  report=$(least "$(elapsed "$start" "$(now)")" "$report")

  start=$(now)
  "$build/tools/export/halvera-export" --verify "$work/ours.mp4" >/dev/null
  verify=$(least "$(elapsed "$start" "$(now)")" "$verify")

  start=$(now)
  ffmpeg -nostdin -v error -y -f h264 -framerate 25 -i "$work/hour.264" -i "$work/sound.wav" \
    -map 0:v -map 1:a -c:v copy -c:a aac -b:a 32k -movflags +faststart "$work/reference.mp4"
  remux=$(least "$(elapsed "$start" "$(now)")" "$remux")

  start=$(now)
  ffmpeg -nostdin -v error -f h264 -framerate 25 -i "$work/hour.264" -map 0:v -fps_mode passthrough -f framemd5 - >/dev/null
  source=$(least "$(elapsed "$start" "$(now)")" "$source")

  start=$(now)
  ffmpeg -nostdin -v error -i "$work/ours.mp4" -map 0:v -fps_mode passthrough -f framemd5 - >"$work/reference.framemd5"
  output=$(least "$(elapsed "$start" "$(now)")" "$output")

  start=$(now)
  sha256sum "$work/ours.mp4" "$work/hour.ifv" >/dev/null
  sums=$(least "$(elapsed "$start" "$(now)")" "$sums")
done
cmp -s "$work/reference.framemd5" "$work/ours.mp4.framemd5" || echo "the framemd5 files differ!"

pictures=$(grep -vc '^#' "$work/ours.mp4.framemd5")
read -r load _ </proc/loadavg
awk -v p="$pictures" -v rep="$report" -v ver="$verify" -v rem="$remux" -v src="$source" -v out="$output" \
  -v sums="$sums" -v load="$load" -v cores="$(nproc)" 'BEGIN {
  printf "media:                %d pictures (%.0f min), 704x576, 8000 Hz sound; %d cores, load average %s\n", p, p / 1500, cores, load
  printf "export --report:      %.1f s\n", rep
  printf "ffmpeg, same work:    %.1f s (remux+aac %.1f, framemd5 of the stream %.1f, of the output %.1f)\n", rem + src + out, rem, src, out
  printf "ratio:                %.2f (goal at most 1.20)\n", rep / (rem + src + out)
  printf "export --verify:      %.1f s\n", ver
  printf "ffmpeg + sha256sum:   %.1f s (framemd5 %.1f, sha256sum of the output and the recording %.1f)\n", out + sums, out, sums
  printf "ratio:                %.2f (goal at most 1.20)\n", ver / (out + sums)
}'
