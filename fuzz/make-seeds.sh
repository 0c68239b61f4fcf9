#!/usr/bin/env bash
# Regenerates the fuzzers' seed corpora from small recordings made by the
# recording maker: a few frames of a test pattern with a tone, in several
# segments. Needs ffmpeg, sox and the fuzz build (fuzz/run.sh builds it).
# usage: fuzz/make-seeds.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build/fuzz}
[ -f "$build/build.ninja" ] || cmake -S fuzz -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-O1 -DCMAKE_CXX_FLAGS_RELEASE=-O1 >/dev/null
cmake --build "$build" --target halvera-recmaker voice_frame_dump >/dev/null
recmaker=$build/recmaker/halvera-recmaker
dump=$build/voice_frame_dump

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
corpus=fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{container_fuzzer,voice_fuzzer,h264dec_fuzzer,access_unit_fuzzer}

# 10 frames of 32x32 and of 64x48, one key frame each.
bash scripts/make-h264.sh "$scratch/small.264" 32x32 0.4
bash scripts/make-h264.sh "$scratch/wide.264" 64x48 0.4 smptebars
sox -n -r 8000 -c 1 -b 16 -e signed-integer -t raw "$scratch/tone.pcm" synth 0.4 sine 440 vol 0.5

export ASAN_OPTIONS=detect_leaks=0
"$recmaker" -o "$corpus/container_fuzzer/segments" --h264 "$scratch/small.264" --pcm "$scratch/tone.pcm" \
  --width 32 --height 32 --segment-frames 4
"$recmaker" -o "$corpus/container_fuzzer/one-segment" --h264 "$scratch/wide.264" --width 64 --height 48
"$recmaker" -o "$corpus/container_fuzzer/late-start" --h264 "$scratch/small.264" --pcm "$scratch/tone.pcm" \
  --width 32 --height 32 --segment-frames 5 --start-ms 60000 --audio-frame-size 88

# The voice frames of recordings with short, usual and longest frames.
for frame_size in 8 168 248; do
  "$recmaker" -o "$scratch/voice-$frame_size.ifv" --h264 "$scratch/small.264" --pcm "$scratch/tone.pcm" \
    --width 32 --height 32 --audio-frame-size $frame_size
  "$dump" "$scratch/voice-$frame_size.ifv" "$corpus/voice_fuzzer/frame-$frame_size" 3 >/dev/null
done

# Decoder input: the size in macroblocks less one, then the stream.
{ printf '\001\001'; cat "$scratch/small.264"; } >"$corpus/h264dec_fuzzer/small"
{ printf '\003\002'; cat "$scratch/wide.264"; } >"$corpus/h264dec_fuzzer/wide"
cp "$scratch/small.264" "$corpus/access_unit_fuzzer/small"
cp "$scratch/wide.264" "$corpus/access_unit_fuzzer/wide"
du -ab "$corpus" | sort -k2
