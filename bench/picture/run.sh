#!/usr/bin/env bash
# The cost of showing pictures: the player `halvera` against mpv
# (--no-config --vo=x11 --ao=null) on the same H.264 units, side by side on
# one virtual X server of 1280x1024, and against the decode floor, ffmpeg
# decoding the same pictures on one thread with nothing shown
# (`ffmpeg -threads 1 ... -f null`), its whole process as the others':
#   - whole-process CPU time of 10 s of playing, start-up included, 704x576
#     and 1920x1080 (the window fitted to the screen); goals: at most 1.8 x
#     and 1.5 x the floor, at most 0.5 x mpv's; beside them, the ratios to
#     ffmpeg's decoding alone (its -benchmark figure, without its start-up)
#   - peak resident memory (goal: no higher than before, about 0.75 x mpv's)
#   - exec to the first picture on screen, 704x576 whose first picture is
#     white, timed from outside (first_picture_watch.c, built here with cc)
#     against mpv's (goal: at most 0.5 x mpv's)
#   - first picture on screen after the start of the run, and slider
#     release to the new picture on screen, p95 over 20 seeks on 704x576
#     (goal: 50 ms), from the player's opt-in trace (HALVERA_TRACE_PICTURES)
# The player is also measured with its pictures through Qt's backing store
# (HALVERA_PICTURE_OUTPUT=qt) instead of from memory shared with the X
# server, in turns with the others. With HALVERA_BEFORE set to another
# build of the player, that build is measured too: figures before and
# after a change come from one run.
# usage: bench/picture/run.sh [BUILD_DIR] [RUNS]   (default build/normal, 3 runs;
#        needs the targets halvera and halvera-recmaker built; needs mpv,
#        ffmpeg, Xvfb, xdotool and cc with libx11-dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
runs=${2:-3}
halvera=$build/ui/halvera
recmaker=$build/tools/recmaker/halvera-recmaker
play_seconds=10

if [ "${HALVERA_PICTURE_BENCH_INNER:-}" != 1 ]; then
  # A screen smaller than a 1920x1080 picture, so that its window is
  # fitted; black, so that the first white picture stands out.
  HALVERA_PICTURE_BENCH_INNER=1 exec bash "$root/scripts/with-x-server.sh" --screen "1280x1024x24 -br" \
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
# White throughout, for the first picture seen from outside.
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "color=c=white:size=704x576:rate=25" -t 4 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 0 -g 50 -x264-params repeat-headers=1 -f h264 "$work/white.264"
"$recmaker" -o "$work/white.ifv" --h264 "$work/white.264" --width 704 --height 576 --segment-frames 250
cc -O2 -o "$work/watch" "$root/bench/picture/first_picture_watch.c" -lX11
before=${HALVERA_BEFORE:-}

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
# The decode floor: CPU seconds of ffmpeg decoding on one thread the
# pictures that 10 s show, best of RUNS, measured as halvera and mpv are:
# the whole process, start-up included. Printed beside it, the decoding
# alone, as ffmpeg's -benchmark counts it (from its first packet on).
floor_seconds() {  # STREAM; prints "WHOLE_PROCESS DECODING_ALONE"
  local best="" alone="" line u s whole
  for _ in $(seq "$runs"); do
    line=$( { TIMEFORMAT='process %U %S'; time ffmpeg -nostdin -hide_banner -benchmark -threads 1 -i "$1" \
              -frames:v $((play_seconds * 25)) -f null - 2>&1; } 2>&1 | grep -E 'utime=|^process ' | tr '\n' ' ')
    u=$(sed -E 's/.*utime=([0-9.]+)s.*/\1/' <<<"$line") s=$(sed -E 's/.*stime=([0-9.]+)s.*/\1/' <<<"$line")
    alone=$(awk -v a="$u" -v b="$s" -v m="$alone" 'BEGIN { t = a + b; print (m == "" || t < m) ? t : m }')
    whole=$(sed -E 's/.*process ([0-9.]+) ([0-9.]+).*/\1 \2/' <<<"$line")
    best=$(awk -v w="$whole" -v m="$best" 'BEGIN { split(w, p, " "); t = p[1] + p[2]; print (m == "" || t < m) ? t : m }')
  done
  echo "$best $alone"
}
median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{ v[n++] = $1 } END { if (n) print v[int((n - 1) / 2)] }'; }

first_picture_ms=()
for name in sd hd; do
  ours_cpu=() ours_rss=() mpv_cpu=() mpv_rss=() painted=() before_cpu=() before_rss=() qt_cpu=()
  for _ in $(seq "$runs"); do
    # Taken in turns, so that a busy machine hurts both sides alike.
    read -r cpu rss < <(measure "$halvera" "$work/$name.ifv")
    ours_cpu+=("$cpu") ours_rss+=("$rss")
    # The trace's lines cost a little CPU: a run of its own counts the
    # paints and times the first picture.
    measure env HALVERA_TRACE_PICTURES=1 "$halvera" "$work/$name.ifv" >/dev/null
    first=$(awk '$2 == "run" && !run { run = $3 } $2 == "paint" && run && !paint { paint = $3 }
                 END { if (run && paint) printf "%.1f", (paint - run) / 1000 }' "$work/stderr")
    [ "$name" = sd ] && first_picture_ms+=("${first:-none}")
    painted+=("$(grep -c '^picture-trace paint ' "$work/stderr" || true)")
    read -r cpu rss < <(measure env HALVERA_PICTURE_OUTPUT=qt "$halvera" "$work/$name.ifv")
    qt_cpu+=("$cpu")
    if [ -n "$before" ]; then
      read -r cpu rss < <(measure "$before" "$work/$name.ifv")
      before_cpu+=("$cpu") before_rss+=("$rss")
    fi
    read -r cpu rss < <(measure mpv --no-config --vo=x11 --ao=null --really-quiet "$work/$name.264")
    mpv_cpu+=("$cpu") mpv_rss+=("$rss")
  done
  read -r floor alone < <(floor_seconds "$work/$name.264")
  oc=$(echo "${ours_cpu[*]}" | lowest) mc=$(echo "${mpv_cpu[*]}" | lowest)
  orss=$(echo "${ours_rss[*]}" | lowest) mrss=$(echo "${mpv_rss[*]}" | lowest)
  size=$( [ "$name" = sd ] && echo 704x576 || echo 1920x1080 )
  goal=$( [ "$name" = sd ] && echo 1.8 || echo 1.5 )
  awk -v s="$size" -v oc="$oc" -v mc="$mc" -v fl="$floor" -v g="$goal" -v orss="$orss" -v mrss="$mrss" \
      -v t="$play_seconds" -v al="$alone" 'BEGIN {
    printf "%-9s CPU in %d s: halvera %.2f s, mpv %.2f s, floor %.2f s; halvera / mpv %.2f (goal 0.50), halvera / floor %.2f (goal %.1f)\n", s, t, oc, mc, fl, oc / mc, oc / fl, g
    printf "%-9s decoding alone (ffmpeg -benchmark, no start-up) %.2f s; halvera / it %.2f, mpv / it %.2f\n", s, al, oc / al, mc / al
    printf "%-9s peak RSS:    halvera %.1f MiB, mpv %.1f MiB, ratio %.2f\n", s, orss / 1024, mrss / 1024, orss / mrss
  }'
  qc=$(echo "${qt_cpu[*]}" | lowest)
  awk -v s="$size" -v qc="$qc" -v oc="$oc" -v mc="$mc" -v fl="$floor" 'BEGIN {
    printf "%-9s through Qt:  CPU %.2f s, / mpv %.2f, / floor %.2f; from shared memory / through Qt %.2f\n", s, qc, qc / mc, qc / fl, oc / qc
  }'
  if [ -n "$before" ]; then
    bc=$(echo "${before_cpu[*]}" | lowest) brss=$(echo "${before_rss[*]}" | lowest)
    awk -v s="$size" -v bc="$bc" -v mc="$mc" -v fl="$floor" -v brss="$brss" -v mrss="$mrss" -v t="$play_seconds" 'BEGIN {
      printf "%-9s before:      CPU %.2f s, / mpv %.2f, / floor %.2f; peak RSS %.1f MiB, / mpv %.2f\n", s, bc, bc / mc, bc / fl, brss / 1024, brss / mrss
    }'
  fi
  echo "$size pictures painted by halvera in $play_seconds s: ${painted[*]} (the recording has 25 a second)"
  [ "$name" = sd ] && echo "704x576   first picture after the start of the run: ${first_picture_ms[*]} ms"
done

# ---- Exec to the first picture on screen, seen from outside. ----
ours_first=() mpv_first=() before_first=()
for _ in $(seq 5); do
  ours_first+=("$("$work/watch" 10 "$halvera" "$work/white.ifv")")
  [ -n "$before" ] && before_first+=("$("$work/watch" 10 "$before" "$work/white.ifv")")
  mpv_first+=("$("$work/watch" 10 mpv --no-config --vo=x11 --ao=null --really-quiet "$work/white.264")")
done
of=$(echo "${ours_first[*]}" | median) mf=$(echo "${mpv_first[*]}" | median)
echo "exec to first picture (ms): halvera ${ours_first[*]}; mpv ${mpv_first[*]}"
[ -n "$before" ] && echo "exec to first picture (ms): before ${before_first[*]}, median $(echo "${before_first[*]}" | median)"
awk -v o="$of" -v m="$mf" 'BEGIN {
  printf "exec to first picture: halvera median %.1f ms, mpv %.1f ms, ratio %.2f (goal 0.50)\n", o, m, o / m }'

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
