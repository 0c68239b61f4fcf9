#!/usr/bin/env bash
# The sound's first seconds, heard from outside: the player `halvera` opens
# an 8 s 352x288 recording of a steady 440 Hz tone RUNS times in a row on a
# virtual X server with SDL's disk audio driver, and each device file is
# searched for silence inside the tone (more than 3 ms below the quiet floor;
# the tone itself crosses zero every 1.1 ms). With --load, two busy
# processes (`yes > /dev/null`) run beside it.
#   Printed per run: where the tone begins in the device file and every
#   silence inside it (where, how long); then how many runs had a silence of
#   10 ms or more in their first two seconds, how many had any silence at
#   all, and the machine's load.
#   Goal: no silence inside the tone. A sound that started alone a moment
#   before the first picture had to start over when the picture came: a
#   silence of about 128 ms some 30 ms after the tone began, in about one
#   start in six on an idle machine.
# usage: bench/sound-start/run.sh [--load] [BUILD_DIR] [RUNS]   (default
#        build/normal, 12 runs; needs the targets halvera and
#        halvera-recmaker built, and Xvfb, xdotool, sox and ffmpeg)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
load=""
if [ "${1:-}" = --load ]; then load=1; shift; fi
build=${1:-$root/build/normal}
runs=${2:-12}
halvera=$build/ui/halvera
recmaker=$build/tools/recmaker/halvera-recmaker

if [ "${HALVERA_SOUND_START_BENCH_INNER:-}" != 1 ]; then
  HALVERA_SOUND_START_BENCH_INNER=1 exec bash "$root/scripts/with-x-server.sh" \
    bash "$0" ${load:+--load} "$build" "$runs"
fi

source "$root/bench/player-work.sh"
eventually 30 xdotool getdisplaygeometry >/dev/null || { echo "no X server" >&2; exit 1; }

bash "$root/scripts/make-h264.sh" "$work/tone.264" 352x288 8 >/dev/null 2>&1
sox -n -r 8000 -c 1 -b 16 -e signed-integer -t raw "$work/tone.pcm" synth 8 sine 440 vol 0.5
"$recmaker" -o "$work/tone.ifv" --h264 "$work/tone.264" --pcm "$work/tone.pcm" --width 352 --height 288 >/dev/null

if [ -n "$load" ]; then
  for _ in 1 2; do yes > /dev/null & busy+=($!); done
fi

export SDL_AUDIODRIVER=disk
# The device writes 8000 samples a second, silence included: 9 s of them
# (144000 bytes) hold the whole tone and its end.
played_out() { [ "$(stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0)" -gt 144000 ]; }
# "START_MS SILENCE_MS_AFTER_START:LENGTH_MS ..." of the device file.
silences() {
  od -An -v -td2 -w2 "$1" | awk '
    function abs(v) { return v < 0 ? -v : v }
    { s[NR - 1] = abs($1) > 200 }
    END {
      for (i = 0; i < NR && !s[i]; i++) {}
      first = i; for (last = NR - 1; last > first && !s[last]; last--) {}
      printf "%.1f", first / 8
      for (i = first; i <= last; i++) {
        if (!s[i]) { if (quiet == 0) from = i; quiet++; continue }
        if (quiet > 24) printf " %.0f:%.0f", (from - first) / 8, quiet / 8
        quiet = 0
      }
      print ""
    }'
}

early=0 any=0
for run in $(seq 1 "$runs"); do
  export SDL_DISKAUDIOFILE=$work/device-$run.raw
  "$halvera" "$work/tone.ifv" 2>/dev/null &
  player=$!
  eventually 60 played_out || { echo "run $run: the tone did not play out" >&2; exit 1; }
  kill "$player" && wait "$player" 2>/dev/null || true
  player=""
  read -r start gaps < <(silences "$SDL_DISKAUDIOFILE")
  said=$(for g in $gaps; do printf '%s ms after its start for %s ms, ' "${g%:*}" "${g#*:}"; done)
  printf 'run %2d: tone from %s ms into the device file; silences inside it: %s\n' "$run" "$start" \
    "$(said=${said%, }; echo "${said:-none}")"
  [ -n "$gaps" ] && any=$((any + 1))
  for g in $gaps; do
    [ "${g%:*}" -lt 2000 ] && [ "${g#*:}" -ge 10 ] && { early=$((early + 1)); break; }
  done
  rm -f "$SDL_DISKAUDIOFILE"
done
echo "runs with a silence of 10 ms or more in the tone's first two seconds: $early of $runs;" \
  "with any silence anywhere: $any of $runs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)${load:+ (two busy processes beside it)}"
