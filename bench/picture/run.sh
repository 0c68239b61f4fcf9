#!/usr/bin/env bash
# The cost of showing pictures: the player `halvera` against mpv
# (--no-config --vo=x11 --ao=null) on the same H.264 units, side by side on
# one virtual X server.
#   - whole-process CPU time of 10 s of playing, 704x576 and 1920x1080
#     (goal: at most 0.6 x mpv's)
#   - peak resident memory (goal: at most 0.8 x mpv's)
#   - first picture on screen after the start of the run (goal: 150 ms)
#   - slider release to the new picture on screen, p95 over 20 seeks on
#     704x576 (goal: 50 ms)
# The times come from the player's opt-in trace (HALVERA_TRACE_PICTURES) on
# standard error.
# usage: bench/picture/run.sh [BUILD_DIR] [RUNS]   (default build/normal, 3 runs;
#        needs the targets halvera and halvera-recmaker built; needs mpv,
#        Xvfb and xdotool)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
runs=${2:-3}
halvera=$build/ui/halvera
recmaker=$build/tools/recmaker/halvera-recmaker
play_seconds=10

if [ "${HALVERA_PICTURE_BENCH_INNER:-}" != 1 ]; then
  # The screen is large enough for a 1920x1080 picture at its own size.
  HALVERA_PICTURE_BENCH_INNER=1 exec bash "$root/scripts/with-x-server.sh" --screen 2400x1500x24 \
    bash "$0" "$build" "$runs"
fi

work=$(mktemp -d)
player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done

make_recording() {  # NAME SIZE SECONDS
  bash "$root/scripts/make-h264.sh" "$work/$1.264" "$2" "$3"
  "$recmaker" -o "$work/$1.ifv" --h264 "$work/$1.264" --width "${2%x*}" --height "${2#*x}" --segment-frames 250
}
make_recording sd 704x576 30
make_recording hd 1920x1080 14

clock_ticks=$(getconf CLK_TCK)
# CPU seconds (user + system, all threads) and peak resident KiB of a process.
cpu_seconds() { awk -v hz="$clock_ticks" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# Runs "$@" for $play_seconds seconds; prints "CPU_SECONDS PEAK_KIB".
measure() {
  "$@" >/dev/null 2>"$work/stderr" &
  player=$!
  sleep "$play_seconds"
  local figures
  figures="$(cpu_seconds "$player") $(peak_kib "$player")"
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  player=""
  echo "$figures"
}

# The lowest of a list of numbers.
lowest() { tr ' ' '\n' | awk 'NF { if (min == "" || $1 < min) min = $1 } END { print min }'; }

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
first_picture_ms=()
for name in sd hd; do
  ours_cpu=() ours_rss=() mpv_cpu=() mpv_rss=() painted=()
  for _ in $(seq "$runs"); do
    # Taken in turns, so that a busy machine hurts both sides alike.
    read -r cpu rss < <(measure env HALVERA_TRACE_PICTURES=1 "$halvera" "$work/$name.ifv")
    ours_cpu+=("$cpu") ours_rss+=("$rss")
    first=$(awk '$2 == "run" && !run { run = $3 } $2 == "paint" && run && !paint { paint = $3 }
                 END { if (run && paint) printf "%.1f", (paint - run) / 1000 }' "$work/stderr")
    [ "$name" = sd ] && first_picture_ms+=("${first:-none}")
    painted+=("$(grep -c '^picture-trace paint ' "$work/stderr" || true)")
    read -r cpu rss < <(measure mpv --no-config --vo=x11 --ao=null --really-quiet "$work/$name.264")
    mpv_cpu+=("$cpu") mpv_rss+=("$rss")
  done
  oc=$(echo "${ours_cpu[*]}" | lowest) mc=$(echo "${mpv_cpu[*]}" | lowest)
  orss=$(echo "${ours_rss[*]}" | lowest) mrss=$(echo "${mpv_rss[*]}" | lowest)
  size=$( [ "$name" = sd ] && echo 704x576 || echo 1920x1080 )
  awk -v s="$size" -v oc="$oc" -v mc="$mc" -v orss="$orss" -v mrss="$mrss" -v t="$play_seconds" 'BEGIN {
    printf "%-9s CPU in %d s: halvera %.2f s, mpv %.2f s, ratio %.2f (goal 0.60)\n", s, t, oc, mc, oc / mc
    printf "%-9s peak RSS:    halvera %.1f MiB, mpv %.1f MiB, ratio %.2f (goal 0.80)\n", s, orss / 1024, mrss / 1024, orss / mrss
  }'
  echo "$size pictures painted by halvera in $play_seconds s: ${painted[*]} (the recording has 25 a second)"
  [ "$name" = sd ] && echo "704x576   first picture after the start of the run: ${first_picture_ms[*]} ms (goal 150)"
done

# ---- Seeks: slider releases on the 704x576 recording. ----
HALVERA_TRACE_PICTURES=1 "$halvera" "$work/sd.ifv" >/dev/null 2>"$work/seeks" &
player=$!
for _ in $(seq 100); do grep -q 'picture-trace slider' "$work/seeks" && break; sleep 0.1; done
sleep 1
read -r _ _ _ sx sy sw sh < <(grep 'picture-trace slider' "$work/seeks" | tail -n1)
seeks=20
for i in $(seq "$seeks"); do
  # Alternately early and late in the recording, so every seek lands elsewhere.
  if [ $((i % 2)) = 1 ]; then fraction=15; else fraction=80; fi
  xdotool mousemove $((sx + sw * fraction / 100)) $((sy + sh / 2)) mousedown 1 mouseup 1
  sleep 0.4
done
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
player=""
# For each release: the first picture blitted after the loop took the seek,
# and the moment it was painted.
awk -v goal=50 '
  $1 != "picture-trace" { next }
  $2 == "release" && !pending { pending = $3; taken = 0 }
  $2 == "seek" && pending { taken = 1 }
  $2 == "blit" && pending && taken && !want { want = $4 }
  $2 == "paint" && want && $4 >= want { lat[n++] = ($3 - pending) / 1000; pending = 0; taken = 0; want = 0 }
  END {
    if (n == 0) { print "seek: no seek was measured"; exit }
    # A release that comes before the loop took the seek of the one before
    # it counts with that one, from the earlier release.
    for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (lat[j] < lat[i]) { t = lat[i]; lat[i] = lat[j]; lat[j] = t }
    p95 = lat[int(0.95 * (n - 1) + 0.5)]
    printf "704x576   seek to new picture on screen: %d seeks, median %.1f ms, p95 %.1f ms, ratio to goal %.2f (goal %d ms)\n",
           n, lat[int((n - 1) / 2)], p95, p95 / goal, goal
  }' "$work/seeks"
