#!/usr/bin/env bash
# The real player as a native Wayland client, on weston's headless backend:
#  1. it plays a recording and presents its pictures (the picture trace
#     counts frames painted onto the Wayland window), says nothing on standard
#     error beyond that trace, and ends on SIGTERM with status 143;
#  2. given a file that is no recording it opens its message box as a
#     second Wayland window (seen in the client's protocol log), and SIGTERM
#     closes the box with the window and ends the player with status 143;
#  3. the window's own test program, on the same compositor, takes the
#     commands Wayland leaves to the compositor and opens and closes its
#     dialogs without a word from Qt.
# usage: wayland_test.sh HALVERA RECORDING WORK_DIR WINDOW_TEST
set -euo pipefail
halvera=$1 recording=$2 work=$3 window_test=$4
rm -rf "$work"
mkdir -p "$work"
player="" compositor=""

fail() {
  echo "FAIL: $*" >&2
  [ -n "$player" ] && kill -KILL "$player" 2>/dev/null
  exit 1
}
cleanup() {
  [ -n "$player" ] && kill -KILL "$player" 2>/dev/null
  [ -n "$compositor" ] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
  rm -rf "$XDG_RUNTIME_DIR"
}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/eventually.sh"

command -v weston >/dev/null || fail "weston is not installed"
plugin=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | head -n1)
[ -n "$plugin" ] || fail "Qt's Wayland platform plugin (qt6-wayland) is not installed"

# A compositor of our own, without a screen, and no X server in reach.
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d /tmp/halvera-wayland-XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
trap cleanup EXIT
socket=halvera-test-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1280 --height=1024 \
  >"$work/weston.log" 2>&1 &
compositor=$!
compositor_ready() { [ -S "$XDG_RUNTIME_DIR/$socket" ] && grep -q 'launching.*weston-desktop-shell' "$work/weston.log"; }
eventually 30 compositor_ready || fail "weston did not start: $(tail -n 5 "$work/weston.log")"
unset DISPLAY
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/sound.raw

ended() { ! kill -0 "$player" 2>/dev/null; }
# Sends SIGTERM and expects the player to end with status 143.
end_by_sigterm() {
  local what=$1 status=0
  kill -TERM "$player"
  eventually 30 ended || fail "$what: the player did not end on SIGTERM"
  wait "$player" || status=$?
  player=""
  [ "$status" = 143 ] || fail "$what: the player ended with status $status, not 143"
}
uses_wayland() { grep -q 'libQt6WaylandClient' "/proc/$player/maps"; }

# ---- 1. Playing. ----
HALVERA_TRACE_PICTURES=1 "$halvera" "$recording" >"$work/play.out" 2>"$work/play.err" &
player=$!
painted() { [ "$(awk '$2 == "paint" { print $4 }' "$work/play.err" | sort -u | wc -l)" -ge "$1" ]; }
eventually 60 painted 25 || fail "no pictures were presented: $(grep -v '^picture-trace' "$work/play.err" | head -c 500)"
uses_wayland || fail "the player is not a Wayland client"
# Playback goes on: later pictures follow, and the sound with them.
eventually 60 painted 50 || fail "playback stopped after the first pictures"
sound_flows() { [ -s "$SDL_DISKAUDIOFILE" ] && [ "$(stat -c %s "$SDL_DISKAUDIOFILE")" -gt 16000 ]; }
eventually 30 sound_flows || fail "the recording plays without sound"
end_by_sigterm "playing"
# SDL's disk driver, a stand-in for the sound device here, announces itself.
sdl_disk_notice=('-e' '^CRITICAL: You are using the SDL disk i/o audio driver!$' '-e' '^CRITICAL:  Writing to file \[')
grep -v -e '^picture-trace ' "${sdl_disk_notice[@]}" "$work/play.err" >"$work/play.messages" || true
[ ! -s "$work/play.messages" ] || fail "the player wrote to standard error: $(head -c 500 "$work/play.messages")"
[ ! -s "$work/play.out" ] || fail "the player wrote to standard output: $(head -c 500 "$work/play.out")"
echo "played: $(awk '$2 == "paint" { print $4 }' "$work/play.err" | sort -u | wc -l) pictures presented"

# ---- 2. A dialog. ----
head -c 65536 /dev/urandom >"$work/not-a-recording.ifv"
WAYLAND_DEBUG=client "$halvera" "$work/not-a-recording.ifv" >"$work/dialog.out" 2>"$work/dialog.err" &
player=$!
toplevels() { grep -oE 'get_toplevel\(new id xdg_toplevel@[0-9]+\)' "$work/dialog.err" | grep -oE '[0-9]+\)$' | tr -d ')'; }
# The message box is the second window, and it is mapped (its first
# buffer attached and committed after the toplevel's role was given).
dialog_open() { [ "$(toplevels | wc -l)" -ge 2 ]; }
eventually 60 dialog_open || fail "no dialog was opened: $(grep -v '^\[' "$work/dialog.err" | head -c 500)"
dialog=$(toplevels | sed -n 2p)
uses_wayland || fail "the player is not a Wayland client"
title_of() { sed -n "s/.*xdg_toplevel@$1\.set_title(\"\(.*\)\")\$/\1/p" "$work/dialog.err" | tail -n1; }
main_title=$(title_of "$(toplevels | head -n1)")
dialog_title=$(title_of "$dialog")
[ "$main_title" = Halvera ] || fail "the first window is '$main_title', not the player's"
[ -n "$dialog_title" ] && [ "$dialog_title" != Halvera ] || fail "the second window is no dialog: '$dialog_title'"
end_by_sigterm "dialog"
for window in $(toplevels); do
  grep -qE "xdg_toplevel@$window\.destroy\(\)" "$work/dialog.err" || fail "window $window ($(title_of "$window")) was not closed"
done
grep -v -e '^\[' -e '^ ' "${sdl_disk_notice[@]}" "$work/dialog.err" >"$work/dialog.messages" || true
[ ! -s "$work/dialog.messages" ] || fail "the player wrote to standard error: $(head -c 500 "$work/dialog.messages")"
echo "the dialog '$dialog_title' opened as its own Wayland window and closed with the player"

# ---- 3. The window's commands and dialogs. ----
HALVERA_WAYLAND_RECORDING=$recording "$window_test" >"$work/window.log" 2>&1 \
  || { cat "$work/window.log" >&2; fail "the window's commands or dialogs fail on Wayland"; }
grep -E '^\[ +(OK|PASSED) ' "$work/window.log"
echo "wayland checks passed"
