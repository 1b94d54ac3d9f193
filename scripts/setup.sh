#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when everything is already there; safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-qpa-plugins libgl-dev
  qt6-translations-l10n
  # sound
  libcanberra-dev libcanberra-pulse sound-theme-freedesktop
  # run time: a Japanese proportional face
  fonts-ipafont-gothic
  # tests: a display, a window manager, a sound server and tools to look at them
  xvfb xauth xdotool x11-utils openbox imagemagick
  pulseaudio pulseaudio-utils sox libfaketime
  # install, package and measure
  desktop-file-utils appstream dpkg-dev fakeroot file x11-apps libxcb1-dev libxcb-record0-dev valgrind
  # habits
  clang-format cppcheck
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
