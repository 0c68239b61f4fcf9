# Shared by the tests that drive the real program on a virtual X server;
# sourced after `player` (the program's process id, empty until started) is
# set. `fail_signal` is the signal that `fail` sends to a player left running.

fail_signal=${fail_signal:-TERM}

fail() {
  echo "FAIL: $*" >&2
  [ -n "$player" ] && kill -"$fail_signal" "$player" 2>/dev/null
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

find_window() { window=$(xdotool search --onlyvisible --name '^Halvera$' 2>/dev/null | head -n1) && [ -n "$window" ]; }
