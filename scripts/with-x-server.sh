#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, which lives as long as
# the command. xvfb-run picks a free display number; the server is started
# with -noreset. Without it, an X server resets itself whenever its last
# client leaves, and a client that connects while that reset is under way is
# dropped ("could not connect to display"): a test or script that starts
# one program after another, each the server's only client, then loses its
# screen at random.
#
# Nor do the programs on it join a D-Bus session. With no session bus set,
# libdbus autolaunches one for the display, and SDL, which talks to D-Bus
# while it opens a sound device, can then wait on its socket for good: a
# player that shows its window but never opens its sound device (seen in
# 1 of 25 starts in a row of a sanitizer build, on the step after a player
# ended by a signal).
# usage: with-x-server.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARG...]
#        (the screen is 1280x1024x24 unless given)
set -euo pipefail
screen=1280x1024x24
if [ "${1:-}" = --screen ]; then
  screen=$2
  shift 2
fi
export DBUS_SESSION_BUS_ADDRESS=disabled:
exec xvfb-run -a -s "-screen 0 $screen -noreset" "$@"
