#!/usr/bin/env bash
# Encodes a test pattern as an H.264 Annex B stream with an IDR key frame (and
# its parameter sets) every 50 frames at 25 frames/s. Without B-FRAMES (or
# with 0) the stream has no B-frames, as the recorder's own encoder writes;
# with B-FRAMES it is High profile with that many B-frames between
# references, as some recorders write.
# usage: make-h264.sh OUT.264 WIDTHxHEIGHT SECONDS [PATTERN] [B-FRAMES]
set -euo pipefail
out=$1 size=$2 seconds=$3 pattern=${4:-testsrc2} bframes=${5:-0}
profile=() params=repeat-headers=1
if [ "$bframes" -gt 0 ]; then profile=(-profile:v high) params+=:b-adapt=0; fi
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "${pattern}=size=${size}:rate=25" -t "$seconds" \
  -c:v libx264 -threads 1 -pix_fmt yuv420p -bf "$bframes" "${profile[@]}" -g 50 -keyint_min 50 -sc_threshold 0 \
  -x264-params "$params" -f h264 "$out"
