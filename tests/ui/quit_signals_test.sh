#!/usr/bin/env bash
# The real program on a virtual X server ends on SIGTERM, SIGINT and SIGHUP
# as it does when its window is closed: while it plays a recording with
# sound, each signal makes it stop the run, join both playback threads,
# release the audio output and exit with status 128 + the signal's number,
# within 2 s and without a sanitizer report. A second signal while the first
# is being handled is not needed for that and is not sent.
# usage: quit_signals_test.sh HALVERA RECORDING WORK_DIR   (run under xvfb-run,
#        with SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE set)
set -euo pipefail
halvera=$1 recording=$2 work=$3
mkdir -p "$work"
player=""

fail() {
  echo "FAIL: $*" >&2
  [ -n "$player" ] && kill -KILL "$player" 2>/dev/null
  exit 1
}

# Polls "$@" every 100 ms for up to $limit seconds.
eventually() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

server_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
window_shown() { xdotool search --onlyvisible --name '^Halvera$' >/dev/null 2>&1; }
# The disk audio driver writes what the renderer plays: once it grows, the
# audio loop has opened the output and sound is flowing.
sound_flows() { [ -s "$SDL_DISKAUDIOFILE" ] && [ "$(stat -c %s "$SDL_DISKAUDIOFILE")" -gt 16000 ]; }
ended() { ! kill -0 "$player" 2>/dev/null; }
# Whether the player catches signal $1 itself: without a handler of its own
# the signal's default action would kill it, which a shell reports with the
# same status as an exit with 128 + the number.
catches() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$player/status") || return 1
  [ $(((16#$mask >> ($1 - 1)) & 1)) = 1 ]
}

eventually 30 server_answers || fail "the X server on $DISPLAY does not answer"

for signal in TERM INT HUP; do
  number=$(kill -l "$signal")
  rm -f "$SDL_DISKAUDIOFILE"
  log=$work/$signal.log
  "$halvera" "$recording" >"$log.out" 2>"$log" &
  player=$!
  eventually 30 window_shown || fail "SIG$signal: no window"
  eventually 30 sound_flows || fail "SIG$signal: the recording does not play with sound"

  catches "$number" || fail "SIG$signal: the player has no handler for the signal"
  kill "-$signal" "$player"
  sent=$(date +%s%N)
  # Waiting longer than the limit tells a slow end from none at all.
  eventually 30 ended || fail "SIG$signal: the player is still running 30 s after the signal"
  elapsed_ms=$((($(date +%s%N) - sent) / 1000000))
  status=0
  wait "$player" || status=$?
  player=""

  [ "$status" = $((128 + number)) ] || fail "SIG$signal: exit status $status, expected $((128 + number)) (log $log)"
  [ "$elapsed_ms" -le 2000 ] || fail "SIG$signal: the player took $elapsed_ms ms to end"
  if grep -E 'Sanitizer|runtime error|terminate called' "$log" >&2; then fail "SIG$signal: a report on standard error"; fi
  [ ! -s "$log.out" ] || fail "SIG$signal: the player wrote to standard output: $(head -c 200 "$log.out")"
  echo "SIG$signal: ended in $elapsed_ms ms with status $status"
done
echo "quit signals: pass"
