#!/usr/bin/env bash
# Opening a month of one-hour recordings (720 copies of one small
# recording, creation times an hour apart) and showing its first picture
# (bench_sets, in process), beside ffmpeg showing the first picture of one
# file: the same recording exported to MP4, `ffmpeg -frames:v 1` to a null
# output, median of 5 wall times.
# usage: bench/sets/run.sh [BUILD_DIR]   (needs bench_sets, halvera-export and ffmpeg)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/sets/bench_sets" | tee "$work/halvera"
"$build/tools/export/halvera-export" "$build/bench/sets/bench-sets.ifv" "$work/one.mp4" 2>/dev/null

ffmpeg_ms() {
  local start end
  start=$(date +%s%N)
  ffmpeg -nostdin -v quiet -threads 1 -i "$work/one.mp4" -frames:v 1 -f null - >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ffmpeg=$(for _ in 1 2 3 4 5; do ffmpeg_ms; done | median)
halvera=$(awk '/^halvera set to its first picture/ { print $7 }' "$work/halvera")
printf "ffmpeg's first picture of one file: median %s ms; halvera's month / ffmpeg's one file %s\n" \
  "$ffmpeg" "$(awk -v h="$halvera" -v f="$ffmpeg" 'BEGIN { printf "%.2f", (f > 0 ? h / f : 0) }')"
