# Sourced by the scripts and tests that wait on a program they started.

# Polls "$@" every 100 ms for up to $1 seconds; fails when that passes first.
eventually() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}
