# Shared by the export benchmarks, sourced with the script's own arguments
# ([BUILD_DIR], default build/normal): sets `root`, `build` and `work`, a
# scratch folder that goes when the script ends.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/normal}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# SECONDS ($2) of the 704x576 test pattern in $1.264 and of a 440 Hz tone,
# the recorder's 8000 Hz sound, in $1.pcm.
make_pattern_and_tone() {
  bash "$root/scripts/make-h264.sh" "$1.264" 704x576 "$2"
  sox -n -r 8000 -c 1 -b 16 -e signed-integer -t raw "$1.pcm" synth "$2" sine 440 vol 0.5
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {print b - a}'; }
least() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN {print (a < b ? a : b)}'; }
