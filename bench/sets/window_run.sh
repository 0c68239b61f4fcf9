#!/usr/bin/env bash
# The real program's first picture from a month's folder: halvera started
# on a folder of 720 one-hour-stamped copies of one white recording (4 s,
# 704x576, creation times an hour apart), timed from its exec to the first
# white pixel on a black virtual screen, beside halvera on one of those
# recordings alone and mpv on its stream. Median of 5 starts each.
# usage: bench/sets/window_run.sh [BUILD_DIR]   (needs halvera, halvera-recmaker,
#        mpv, ffmpeg, Xvfb, xdotool and cc with libx11-dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build/normal}")
if [ "${HALVERA_SETS_BENCH_INNER:-}" != 1 ]; then
  HALVERA_SETS_BENCH_INNER=1 exec bash "$root/scripts/with-x-server.sh" --screen "1280x1024x24 -br" \
    bash "$0" "$build"
fi
halvera=$build/ui/halvera
recmaker=$build/tools/recmaker/halvera-recmaker
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done

ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "color=c=white:size=704x576:rate=25" -t 4 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 0 -g 50 -x264-params repeat-headers=1 -f h264 "$work/white.264"
"$recmaker" -o "$work/white.ifv" --h264 "$work/white.264" --width 704 --height 576 --segment-frames 3
mkdir "$work/month"
first=1797379200  # 2026-12-16 00:00:00
for hour in $(seq 0 719); do
  created=$((first + hour * 3600))
  name=$(date -u -d "@$created" +ch01_%Y%m%d%H%M%S.ifv)
  "$recmaker" -o "$work/month/$name" --copy-of "$work/white.ifv" --creation-time "$created"
done
cc -O2 -o "$work/watch" "$root/bench/picture/first_picture_watch.c" -lX11
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
times() { for _ in 1 2 3 4 5; do SDL_AUDIODRIVER=dummy "$work/watch" 10 "$@"; done | median; }

month=$(times "$halvera" "$work/month")
single=$(times "$halvera" "$work/white.ifv")
mpv=$(times mpv --no-config --vo=x11 --ao=null --really-quiet "$work/white.264")
printf "halvera on a folder of 720 recordings: first picture %s ms from exec\n" "$month"
printf "halvera on one of them: %s ms; mpv on its stream: %s ms\n" "$single" "$mpv"
awk -v m="$month" -v s="$single" -v p="$mpv" 'BEGIN { printf "month / one recording %.2f; month / mpv %.2f\n", m / s, m / p }'
