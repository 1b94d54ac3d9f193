#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when everything is already there; safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl-dev
  qt6-translations-l10n
  # sound
  libsndfile1-dev libpulse-dev libasound2-dev libcanberra-dev libcanberra-pulse sound-theme-freedesktop
  # run time: a Japanese proportional face, and another for the test without it
  fonts-ipafont-gothic fonts-vlgothic fonts-noto-cjk
  # tests: a display, a window manager, a sound server and tools to look at them
  xvfb xauth xdotool x11-utils openbox imagemagick weston xwayland tint2 strace
  pulseaudio pulseaudio-utils sox libfaketime
  locales-all # locales with digits of their own, for the time texts
  # install, package and measure
  desktop-file-utils appstream dpkg-dev fakeroot file x11-apps libxcb1-dev libxcb-shape0-dev libxcb-damage0-dev libxcb-record0-dev libfreetype-dev valgrind lintian help2man
  python3-gi gir1.2-glib-2.0
  # the Debian packages, as a distribution builds them (dpkg-buildpackage)
  debhelper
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
