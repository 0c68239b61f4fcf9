#!/usr/bin/env bash
# The halvera program exports the voice-codec kit's seven functions.
# usage: voice_exports_test.sh HALVERA
set -euo pipefail
exported=$(nm -D --defined-only "$1" | awk '{ print $3 }')
status=0
for symbol in VOICE_GetVersion VOICE_EncReset VOICE_DecReset VOICE_EncodeFrame VOICE_DecodeFrame \
              VOICE_TransCodeReset VOICE_TransCodeFrame; do
  if ! grep -qx "$symbol" <<<"$exported"; then
    echo "FAIL: $symbol is not exported" >&2
    status=1
  fi
done
exit $status
