#!/usr/bin/env bash
# setup.sh [run|test]: installs the Debian packages that are missing.
#   run   what building and running the three programs need
#   test  that, and what the tests, the package and the benchmark need
#         (the default)
# Does nothing when everything is already there; safe to run again.
set -euo pipefail

what=${1:-test}
case $what in
run | test) ;;
*)
  echo "usage: setup.sh [run|test]" >&2
  exit 2
  ;;
esac

packages=(
  # build
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsndfile1-dev libpulse-dev libasound2-dev libcanberra-dev libxcb1-dev libxcb-shape0-dev
  # configuring: the benchmark's X probe and the floor clock's glyphs
  libxcb-record0-dev libxcb-damage0-dev libfreetype-dev
  # run time: the X11 and Wayland platforms, the toolkit's Japanese texts, the
  # bell, a Japanese proportional face
  qt6-qpa-plugins qt6-wayland qt6-translations-l10n
  libcanberra-pulse sound-theme-freedesktop fonts-ipafont-gothic
)
if [ "$what" = test ]; then
  packages+=(
    # other Japanese faces, for the tests without the first
    fonts-vlgothic fonts-noto-cjk
    # a display, a window manager, a taskbar, a sound server and tools to
    # look at them
    xvfb xauth xdotool x11-utils openbox imagemagick weston xwayland tint2 strace
    pulseaudio pulseaudio-utils sox libfaketime python3
    python3-fuse # a mount whose files never answer
    locales-all # locales with digits of their own, for the time texts
    # install, package and measure
    desktop-file-utils appstream dpkg-dev fakeroot file x11-apps valgrind lintian
    python3-gi gir1.2-glib-2.0
    # the Debian packages, as a distribution builds them (dpkg-buildpackage)
    debhelper
    # habits
    clang-format cppcheck
  )
fi

missing=()
for p in "${packages[@]}"; do
  # Unpacked and configured; a package whose triggers another install is
  # running at this moment counts as there.
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
      grep -Eq '^install ok (installed|triggers-pending|triggers-awaited)$'; then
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
# Another install on the machine (a package test, the desktop's updates)
# is waited for rather than failed on.
$sudo apt-get -o DPkg::Lock::Timeout=600 update -q
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
