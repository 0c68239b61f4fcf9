#!/usr/bin/env bash
# The real program on a virtual X server, with SDL's disk audio driver: a
# recording whose video starts between key frames (its first decodable
# picture comes 2 s after the sound's first frame) plays its 440 Hz tone from
# the start. The device file's first samples are the tone, not a silence
# lasting until the first key frame, and the tone lasts as long as the
# recording's sound, whole.
# usage: midgroup_tone_test.sh HALVERA RECORDING SOUND_SECONDS CLOSE_WINDOW DISK_FILE
# (run under scripts/with-x-server.sh, with SDL_AUDIODRIVER=disk)
set -euo pipefail
halvera=$1 recording=$2 sound_seconds=$3 close_window=$4 disk=$5
player=""

source "$(dirname "${BASH_SOURCE[0]}")/x_test_support.sh"

[ "${SDL_AUDIODRIVER:-}" = disk ] || fail "SDL_AUDIODRIVER must be disk"
export SDL_DISKAUDIOFILE=$disk
rm -f "$disk"

# What the device has played so far, one sample a line. The device writes
# 8000 samples a second, silence while nothing is queued.
samples() { od -An -v -td2 -w2 "$disk" 2>/dev/null; }
# "FIRST LAST" sample numbers louder than the quiet floor, or nothing.
sounding_span() {
  samples | awk 'function abs(v) { return v < 0 ? -v : v }
                 abs($1) > 200 { if (first == "") first = NR - 1; last = NR - 1 }
                 END { if (first != "") print first, last }'
}
# The tone has been played out: the device has gone on writing silence for
# half a second after it.
played_out() {
  local span total
  span=$(sounding_span) && [ -n "$span" ] || return 1
  total=$(($(stat -c %s "$disk") / 2))
  [ $((total - ${span#* })) -gt 4000 ]
}

eventually 30 server_answers || fail "the X server on $DISPLAY does not answer"

"$halvera" "$recording" &
player=$!
eventually 30 find_window || fail "no window"
eventually $((sound_seconds + 60)) played_out || fail "no tone played out: $(sounding_span)"
"$close_window" "$window"
eventually 20 bash -c "! kill -0 $player 2>/dev/null" || fail "the player did not end when its window closed"
wait "$player" || fail "the player ended with status $?"
player=""

read -r first last < <(sounding_span)
heard_ms=$(((last - first + 1) / 8))
lead_ms=$((first / 8))
echo "tone from ${lead_ms} ms into the device file, heard for ${heard_ms} ms of ${sound_seconds} s"
# The device opens when the run starts; before the fault was mended nothing
# was heard, and sound held back for the first picture would start 2 s in.
[ "$lead_ms" -lt 1000 ] || fail "the tone starts ${lead_ms} ms into the device file, not at once"
# Whole: the sound is played a little faster or slower while it keeps to
# the picture, so its length in the file may differ from the recording's by
# a few per cent, and on a loaded machine a frame or two may be dropped to
# catch up; sound held back until the first picture would lose a third of
# its 880 sign changes a second. The voice codec's ripple near zero adds a
# few; a stretch played twice would add many.
[ "$heard_ms" -ge $((sound_seconds * 1000 * 95 / 100)) ] || fail "the tone is heard for ${heard_ms} ms, not ${sound_seconds} s"
crossings=$(samples | awk -v first="$first" -v last="$last" \
  'NR - 1 >= first && NR - 1 <= last { s = $1 > 0 ? 1 : ($1 < 0 ? -1 : 0); if (s != 0) { if (prev != 0 && s != prev) n++; prev = s } }
   END { print n + 0 }')
expected=$((sound_seconds * 880))
[ "$crossings" -ge $((expected * 95 / 100)) ] && [ "$crossings" -le $((expected + 20)) ] ||
  fail "the heard sound changes sign $crossings times, the recording's 440 Hz tone $expected times"
echo "mid-group tone: pass"
