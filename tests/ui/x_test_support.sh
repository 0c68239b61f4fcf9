# Shared by the tests that drive the real program on a virtual X server;
# sourced after `player` (the program's process id, empty until started) and
# `work` (the test's own folder, for the captured pictures) are set.
# `fail_signal` is the signal that `fail` sends to a player left running.

fail_signal=${fail_signal:-TERM}

fail() {
  echo "FAIL: $*" >&2
  [ -n "$player" ] && kill -"$fail_signal" "$player" 2>/dev/null
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/eventually.sh"

# Whether the test's X server answers now.
server_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
# Fails the test, saying so, when the X server does not answer before the
# step named $1: a server that is gone would otherwise show up later as a
# player that cannot open its window.
require_x_server() {
  eventually 10 server_answers || fail "$1: the X server on $DISPLAY does not answer"
}

find_window() { window=$(xdotool search --onlyvisible --name '^Halvera$' 2>/dev/null | head -n1) && [ -n "$window" ]; }

# Starts the program ($halvera) on the recording $2 for the step named $1,
# once the X server answers, and waits until its window plays it.
play_in_window() {
  require_x_server "$1"
  "$halvera" "$2" &
  player=$!
  eventually 30 find_window || fail "no window"
  eventually 30 playing || fail "the recording does not play"
}

# Keys typed into the window that find_window found.
press() {
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --clearmodifiers "$1"
}

# The window as a picture file.
capture() { import -window "$window" "$1" 2>/dev/null; }
# Two captures 500 ms apart that differ: the picture moves.
playing() {
  capture "$work/a.png" && sleep 0.5 && capture "$work/b.png" &&
    [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" != 0 ]
}

# The mean saturation of a part of the screen (WxH+X+Y): the test pattern
# is strongly coloured, bars and the empty screen black.
saturation_of() {
  import -window root "$work/screen.png" 2>/dev/null || return 1
  convert "$work/screen.png" -crop "$1" +repage -colorspace HSL -channel G -separate -format '%[fx:mean]' info:
}
coloured() { awk -v s="$(saturation_of "$1")" 'BEGIN { exit !(s > 0.3) }'; }
black() { awk -v s="$(saturation_of "$1")" 'BEGIN { exit !(s < 0.05) }'; }
