#!/usr/bin/env bash
# Encodes a test pattern as an H.264 Annex B stream without B-frames, with an
# IDR key frame (and its parameter sets) every 50 frames at 25 frames/s.
# usage: make-h264.sh OUT.264 WIDTHxHEIGHT SECONDS [PATTERN]
set -euo pipefail
out=$1 size=$2 seconds=$3 pattern=${4:-testsrc2}
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "${pattern}=size=${size}:rate=25" -t "$seconds" \
  -c:v libx264 -threads 1 -pix_fmt yuv420p -bf 0 -g 50 -keyint_min 50 -sc_threshold 0 \
  -x264-params repeat-headers=1 -f h264 "$out"
