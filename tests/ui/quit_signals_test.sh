#!/usr/bin/env bash
# The real program on a virtual X server ends on SIGTERM, SIGINT and SIGHUP
# as it does when its window is closed: while it plays a recording with
# sound, each signal makes it stop the run, join both playback threads,
# release the audio output and exit with status 128 + the signal's number,
# promptly and without a sanitizer report. A second signal while the first
# is being handled is not needed for that and is not sent. The open dialog,
# shown when the signal comes, closes with the window.
# usage: quit_signals_test.sh HALVERA RECORDING WORK_DIR [LIMIT_MS]
#        (run under scripts/with-x-server.sh, with SDL_AUDIODRIVER=disk and
#        SDL_DISKAUDIOFILE set; LIMIT_MS, the longest end, is 5000 unless
#        a sanitizer build, slower throughout, asks for more)
set -euo pipefail
# Job control, so that the player started in the background gets SIGINT
# as from a terminal rather than ignored.
set -m
halvera=$1 recording=$2 work=$3 limit_ms=${4:-5000}
mkdir -p "$work"
player=""

fail_signal=KILL
source "$(dirname "${BASH_SOURCE[0]}")/x_test_support.sh"

# The player's own window (another X client on a shared display is not it).
window_shown() { xdotool search --onlyvisible --pid "$player" --name '^Halvera$' >/dev/null 2>&1; }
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

window_id() { xdotool search --onlyvisible --pid "$player" --name '^Halvera$' 2>/dev/null | head -n1; }
# The open dialog stands beside the main window.
dialog_shown() { [ "$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | wc -l)" -ge 2 ]; }
open_dialog() {
  local window
  window=$(window_id)
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --clearmodifiers ctrl+o
  eventually 30 dialog_shown
}

# Started as `nohup` starts it, SIGHUP is ignored and the player plays on.
hup_ignored() {
  ! catches "$(kill -l HUP)" || return 1
  kill -HUP "$player"
  local size
  size=$(stat -c %s "$SDL_DISKAUDIOFILE")
  eventually 10 bash -c "[ \$(stat -c %s '$SDL_DISKAUDIOFILE') -gt $((size + 16000)) ]" && ! ended
}

# Plays the recording (with SIGHUP ignored when $4 is "nohup"), runs the
# optional step $3, sends SIG$1 and checks the end.
end_by_signal() {
  local signal=$1 name=$2 prepare=${3:-} launch=${4:-}
  local number log status elapsed_ms sent
  number=$(kill -l "$signal")
  require_x_server "$name"
  rm -f "$SDL_DISKAUDIOFILE"
  log=$work/$name.log
  if [ "$launch" = nohup ]; then
    (trap '' HUP && exec "$halvera" "$recording") >"$log.out" 2>"$log" &
  else
    "$halvera" "$recording" >"$log.out" 2>"$log" &
  fi
  player=$!
  eventually 30 window_shown || fail "$name: no window: $(head -c 300 "$log")"
  eventually 30 sound_flows || fail "$name: the recording does not play with sound"
  if [ -n "$prepare" ]; then $prepare || fail "$name: $prepare did not succeed"; fi

  catches "$number" || fail "$name: the player has no handler for SIG$signal"
  kill "-$signal" "$player"
  sent=$(date +%s%N)
  # Waiting longer than the limit tells a slow end from none at all.
  eventually 30 ended || fail "$name: the player is still running 30 s after SIG$signal"
  elapsed_ms=$((($(date +%s%N) - sent) / 1000000))
  status=0
  wait "$player" || status=$?
  player=""

  [ "$status" = $((128 + number)) ] || fail "$name: exit status $status, expected $((128 + number)) (log $log)"
  [ "$elapsed_ms" -le "$limit_ms" ] || fail "$name: the player took $elapsed_ms ms to end"
  if grep -E 'Sanitizer|runtime error|terminate called' "$log" >&2; then fail "$name: a report on standard error"; fi
  [ ! -s "$log.out" ] || fail "$name: the player wrote to standard output: $(head -c 200 "$log.out")"
  echo "$name: ended in $elapsed_ms ms with status $status"
}

end_by_signal TERM SIGTERM
end_by_signal INT SIGINT
end_by_signal HUP SIGHUP
end_by_signal TERM SIGTERM_with_the_open_dialog_shown open_dialog
end_by_signal TERM SIGTERM_after_an_ignored_SIGHUP hup_ignored nohup
echo "quit signals: pass"
