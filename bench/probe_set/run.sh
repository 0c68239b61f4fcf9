#!/usr/bin/env bash
# halvera-probe on a month of one-hour recordings in one folder: 720 copies
# of one small recording (3.6 s at 352x288 with sound, cut into 30 segments
# as an hour is cut) with creation times an hour apart, read from the page
# cache. Times `halvera-probe FOLDER` and `halvera-probe --json FOLDER`
# beside two references in the same run: `cat` of every file to /dev/null
# (reading every byte once) and `halvera-probe` of the same 720 files named
# one by one (each recording probed, no set). Median of RUNS wall times
# (5 unless given). HALVERA_BEFORE=other/halvera-probe times another build
# in the same run and checks that both print the same bytes.
# usage: bench/probe_set/run.sh [BUILD_DIR [RUNS]]   (needs halvera-probe,
#        halvera-recmaker and sox)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build/normal}")
runs=${2:-5}
probe=$build/tools/probe/halvera-probe
recmaker=$build/tools/recmaker/halvera-recmaker
before=${HALVERA_BEFORE:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/make-h264.sh" "$work/one.264" 352x288 3.6 >/dev/null 2>&1
sox -n -r 8000 -c 1 -b 16 -e signed-integer -t raw "$work/one.pcm" synth 3.6 sine 440 vol 0.5
"$recmaker" -o "$work/one.ifv" --h264 "$work/one.264" --pcm "$work/one.pcm" --segment-frames 3
mkdir "$work/month"
first=1797379200  # 2026-12-16 00:00:00
for hour in $(seq 0 719); do
  created=$((first + hour * 3600))
  "$recmaker" -o "$work/month/$(date -u -d "@$created" +ch01_%Y%m%d%H%M%S.ifv)" --copy-of "$work/one.ifv" \
    --creation-time "$created"
done
files=("$work"/month/*.ifv)
cat "${files[@]}" >/dev/null  # into the page cache

# Wall time in ms of a command, its output thrown away.
ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v n=$((end - start)) 'BEGIN { printf "%.1f\n", n / 1e6 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
timed() { for _ in $(seq "$runs"); do ms "$@"; done | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

printf "load average before: %s\n" "$(cut -d' ' -f1-3 /proc/loadavg)"
cat_ms=$(timed cat "${files[@]}")
files_ms=$(timed "$probe" "${files[@]}")
text_ms=$(timed "$probe" "$work/month")
json_ms=$(timed "$probe" --json "$work/month")
printf "%d files, %d bytes each\n" "${#files[@]}" "$(stat -c %s "$work/one.ifv")"
printf "cat of every file:                     %8s ms\n" "$cat_ms"
printf "halvera-probe of the 720 files named:  %8s ms\n" "$files_ms"
printf "halvera-probe FOLDER:                  %8s ms  (/ cat %s, / files named %s)\n" "$text_ms" \
  "$(ratio "$text_ms" "$cat_ms")" "$(ratio "$text_ms" "$files_ms")"
printf "halvera-probe --json FOLDER:           %8s ms  (/ cat %s, / files named %s)\n" "$json_ms" \
  "$(ratio "$json_ms" "$cat_ms")" "$(ratio "$json_ms" "$files_ms")"
if [ -n "$before" ]; then
  before_text=$(timed "$before" "$work/month")
  before_json=$(timed "$before" --json "$work/month")
  printf "before: FOLDER %s ms, --json FOLDER %s ms (now / before %s and %s)\n" "$before_text" "$before_json" \
    "$(ratio "$text_ms" "$before_text")" "$(ratio "$json_ms" "$before_json")"
  for form in "" --json; do
    if cmp -s <("$probe" $form "$work/month") <("$before" $form "$work/month"); then
      printf "output %s: the same bytes as before\n" "${form:-text}"
    else
      printf "output %s: DIFFERS from before\n" "${form:-text}"
    fi
  done
fi
printf "load average after: %s\n" "$(cut -d' ' -f1-3 /proc/loadavg)"
