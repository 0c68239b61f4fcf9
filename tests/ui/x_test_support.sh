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

find_window() { window=$(xdotool search --onlyvisible --name '^Halvera$' 2>/dev/null | head -n1) && [ -n "$window" ]; }
