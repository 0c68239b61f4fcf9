#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled sample recording
# in the player window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/normal -j "$(nproc)"

player=build/normal/ui/halvera
sample=build/normal/sample/sample.ifv
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<TEXT
There is no display here (\$DISPLAY and \$WAYLAND_DISPLAY are empty; sudo
also drops them). The player is built; start it on the sample recording
  - on a desktop, as your own user:   $player $sample
  - without a screen, on a virtual X server:
        xvfb-run -a -s "-screen 0 1280x1024x24" $player $sample
TEXT
  exit 0
fi
exec "$player" "$sample"
