# Shared by the tests that drive the real program on a virtual X server;
# sourced after `player` (the program's process id, empty until started) is
# set. `fail_signal` is the signal that `fail` sends to a player left running.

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
