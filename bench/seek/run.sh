#!/usr/bin/env bash
# Exact seeks in a 1920x1080 recording at 6 Mbit/s with a key frame every
# 2 s: halvera's time from posting a seek to the picture at the place asked
# for (bench_seek, in process), beside mpv's exact seek (--hr-seek=yes) on
# an MP4 exported from the same recording. mpv's figure is the wall time of
# `mpv --start=PLACE --frames=1` less that of `--start=0 --frames=1` (its
# start-up), median over the same places.
# usage: bench/seek/run.sh [BUILD_DIR]   (needs bench_seek, halvera-export and mpv)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
recording=$build/bench/seek/bench-seek-1080p.ifv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/seek/bench_seek" "$recording" 20 | tee "$work/halvera"
"$build/tools/export/halvera-export" "$recording" "$work/seek.mp4" 2>/dev/null

mpv_ms() {
  local start end
  start=$(date +%s%N)
  mpv --no-config --really-quiet --hr-seek=yes --start="$1" --frames=1 --vo=null --ao=null --no-audio \
    "$work/seek.mp4" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for _ in 1 2 3 4 5; do mpv_ms 0; done | median >"$work/startup"
startup=$(cat "$work/startup")
awk '/^seek to/ { print $3 }' "$work/halvera" | while read -r place; do
  echo $(($(mpv_ms "$(awk -v p="$place" 'BEGIN { printf "%.3f", p / 1000 }')") - startup))
done | median >"$work/mpv"
halvera=$(awk '/^halvera exact seek/ { sub(/,/, "", $13); print $13 }' "$work/halvera")
printf "mpv --hr-seek=yes on the exported MP4: median %s ms beyond its start-up (%s ms); halvera / mpv %s\n" \
  "$(cat "$work/mpv")" "$startup" "$(awk -v h="$halvera" -v m="$(cat "$work/mpv")" 'BEGIN { printf "%.2f", (m > 0 ? h / m : 0) }')"
