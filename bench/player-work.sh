# Sourced by the benchmarks that start the player beside busy processes: a
# work folder, `player` and `busy` for the pids they start, and on exit the
# player and the busy processes ended and the folder removed; then the
# polling helper `eventually`. Needs `root` set to the repository.
work=$(mktemp -d)
player=""
busy=()
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/scripts/eventually.sh"
