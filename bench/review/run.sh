#!/usr/bin/env bash
# Reviewing footage: bench_review's figures (64x to the last picture, the
# longest gap between pictures, steps back), beside ffmpeg decoding the
# same 60 s stream's key frames only (-skip_frame nokey), the least work
# that showing key frames takes; and the machine's load.
# usage: bench/review/run.sh [BUILD_DIR]   (needs bench_review and ffmpeg)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
stream=$build/bench/review/bench-review-1080p-60s.264

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/review/bench_review" | tee /tmp/bench-review.$$
start=$(date +%s%N)
ffmpeg -nostdin -hide_banner -loglevel error -skip_frame nokey -i "$stream" -f null - 
end=$(date +%s%N)
ffmpeg_ms=$(((end - start) / 1000000))
halvera_ms=$(awk '/^64x:/ { for (i = 1; i <= NF; ++i) if ($i == "ms" && $(i + 1) == "after") print $(i - 1) }' /tmp/bench-review.$$)
rm -f /tmp/bench-review.$$
printf "ffmpeg -skip_frame nokey over the 60 s stream: %s ms; halvera at 64x / ffmpeg %s\n" "$ffmpeg_ms" \
  "$(awk -v h="$halvera_ms" -v f="$ffmpeg_ms" 'BEGIN { printf "%.2f", (f > 0 ? h / f : 0) }')"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
