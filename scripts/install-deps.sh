#!/usr/bin/env bash
# Installs everything Halvera needs to build, test and run on Debian 12.
# Idempotent: packages already present are left as they are. Installing
# needs root; a user who is not root is asked through sudo.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libsdl2-dev
  ffmpeg sox
  jq
  xvfb xauth xdotool x11-apps imagemagick libx11-dev
  libxcb1-dev libxcb-shm0-dev
  clang libclang-rt-14-dev
  fonts-wqy-microhei
  desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin
  cups printer-driver-cups-pdf poppler-utils
  mpv
  dpkg-dev fakeroot file lintian man-db bsdextrautils appstream
  weston qt6-wayland
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages: ${missing[*]}; run this script as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi

"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
