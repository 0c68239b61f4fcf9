#!/usr/bin/env bash
# Installs what is missing, builds, and describes the bundled sample
# recording (the player itself arrives with the window).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/normal -j "$(nproc)"
build/normal/tools/recinfo/halvera-recinfo build/normal/sample/sample.ifv
