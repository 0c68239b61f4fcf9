# Shared by the scripts that make the README's screenshots, sourced with the
# script's own arguments ([BUILD_DIR [OUT_DIR]], defaults build/normal and
# docs) after `name` (the script's name, for its messages) is set. Runs the
# script again on a virtual X server of its own (never a desktop's screen)
# and sets `build`, `out` and `player`.
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/normal}")
out=$(realpath -m "${2:-docs}")

if [ -z "${HALVERA_SCREENSHOT_SERVER:-}" ]; then
  exec env HALVERA_SCREENSHOT_SERVER=1 bash scripts/with-x-server.sh bash "$0" "$build" "$out"
fi

player=$build/ui/halvera
pid=""

# Stops unless every file named is built; then makes the output folder and
# `work`, a scratch folder that goes, with the player, when the script ends.
start_work() {
  local file
  for file in "$@"; do
    [ -e "$file" ] || { echo "$name: $file is missing; build first" >&2; exit 1; }
  done
  mkdir -p "$out"
  work=$(mktemp -d "/tmp/halvera-${name#make-}-XXXXXX")
  trap cleanup EXIT
}

# Ends the player and keeps the script's own exit status.
cleanup() {
  local status=$?
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}

source scripts/eventually.sh
window_id() { xdotool search --onlyvisible --pid "$pid" --name '^Halvera$' 2>/dev/null | head -n1; }
window_shown() { [ -n "$(window_id)" ]; }
capture() { import -window "$(window_id)" "$1" 2>/dev/null; }
# The picture has moved on since the capture in file $1.
differs() { capture "$work/now.png" && [ "$(compare -metric AE "$work/now.png" "$1" null: 2>&1 || true)" != 0 ]; }

# Starts the player on the recording $1, without sound, and waits until its
# window shows and the recording plays.
start_playing() {
  SDL_AUDIODRIVER=dummy "$player" "$1" >"$work/player.log" 2>&1 &
  pid=$!
  eventually 30 window_shown || { echo "$name: no window: $(head -c 300 "$work/player.log")" >&2; exit 1; }
  capture "$work/first.png"
  eventually 30 differs "$work/first.png" || { echo "$name: the recording does not play" >&2; exit 1; }
}
