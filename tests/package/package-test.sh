#!/usr/bin/env bash
# package-test.sh BUILD_DIR: builds the Debian package with CPack, checks it
# with lintian (no error, no warning, pedantic and experimental checks on),
# installs it on this machine with apt-get, starts the installed clock on the display in
# $DISPLAY and checks that its window maps, then removes the package and
# checks that its files went with it.
#
# Installing into the machine needs root: CI runs as root on a machine of its
# own. Elsewhere the test is skipped (exit 77).
set -euo pipefail
build=$1
. "$(dirname "$0")/../support/processes.sh"
package=velmora
title='Ｖｅｌｍｏｒａ'

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installs a package into the machine; needs root (CI runs it as root)"
    exit 77
fi

# Only one package test on the machine at a time, whichever build tree runs it.
lockdir=/run/lock
[ -d "$lockdir" ] || lockdir=/tmp
exec 9>"$lockdir/velmora-package-test.lock"
flock -w 600 9

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "SKIP: $package is installed already; remove it (apt-get remove $package) to run this test"
    exit 77
fi

tmp=$(mktemp -d)
installed=0
clock=""
cleanup() {
    end_process 10 "the installed clock" "$clock"
    if [ "$installed" = 1 ]; then
        apt-get remove -y -q -o DPkg::Lock::Timeout=300 "$package" >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"
}

echo "== build the package"
cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 \
    || { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(find "$tmp/out" -maxdepth 1 -name "${package}_*.deb")
[ -n "$deb" ] || fail "no ${package}_*.deb in $tmp/out"
echo "$deb"
dpkg-deb --field "$deb"

echo "== lintian"
lintian -E --pedantic --tag-display-limit 0 --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 \
    || { cat "$tmp/lintian.log"; fail "lintian finds errors or warnings"; }
if grep -E '^[EW]: ' "$tmp/lintian.log"; then
    fail "lintian finds errors or warnings"
fi

# The package names of Depends, one a line, without versions; alternatives
# each on a line of their own.
depends=$(dpkg-deb --field "$deb" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 qt6-qpa-plugins \
    fonts-ipafont-gothic fonts-vlgothic fonts-noto-cjk libcanberra0 libcanberra-pulse \
    sound-theme-freedesktop; do
    grep -qxF "$needed" <<<"$depends" || fail "Depends lacks $needed: $(echo $depends)"
done
twice=$(sort <<<"$depends" | uniq -d)
[ -z "$twice" ] || fail "Depends names $twice more than once"
# Any of the Japanese faces will do, the first one preferred.
dpkg-deb --field "$deb" Depends | grep -qF 'fonts-ipafont-gothic | fonts-vlgothic | fonts-noto-cjk' \
    || fail "Depends does not offer the Japanese faces as alternatives"
dpkg-deb --field "$deb" Recommends | grep -qw qt6-wayland || fail "Recommends lacks qt6-wayland"

dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$tmp/contents"
for path in /usr/bin/Zantor /usr/bin/KivRDel /usr/bin/KivRegM \
    /usr/share/applications/org.velmora.Zantor.desktop \
    /usr/share/applications/org.velmora.KivRDel.desktop \
    /usr/share/metainfo/org.velmora.Zantor.metainfo.xml \
    /usr/share/icons/hicolor/32x32/apps/org.velmora.Zantor.png \
    /usr/share/icons/hicolor/16x16/apps/org.velmora.KivRDel.png \
    /usr/share/man/man1/Zantor.1.gz /usr/share/man/man1/KivRDel.1.gz \
    /usr/share/man/man1/KivRegM.1.gz \
    /usr/share/doc/velmora/copyright /usr/share/doc/velmora/changelog.gz; do
    grep -qx "$path" "$tmp/contents" || fail "$path is not in the package"
done
if grep -E '^/usr/(local|src)/|/build/|/home/|/root/' "$tmp/contents"; then
    fail "the package holds files from the build machine"
fi

echo "== install it"
apt_get install "$deb" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "apt-get install failed"; }
installed=1
dpkg-query -W -f='${Status}\n' "$package" | grep -q 'install ok installed' \
    || fail "$package is not installed after apt-get install"
dpkg -L "$package" >"$tmp/files"
for program in Zantor KivRDel KivRegM; do
    [ -x "/usr/bin/$program" ] || fail "/usr/bin/$program is missing or not executable"
    if ldd "/usr/bin/$program" | grep 'not found'; then
        fail "/usr/bin/$program needs a library the package does not pull in"
    fi
done

echo "== start the installed clock"
home="$tmp/home"
mkdir -p "$home/.config"
HOME="$home" XDG_CONFIG_HOME="$home/.config" /usr/bin/Zantor >"$tmp/clock.log" 2>&1 &
clock=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) || true
if [ -z "$window" ]; then
    cat "$tmp/clock.log"
    fail "the installed clock mapped no window named $title within 20 s"
fi
kill -0 "$clock" 2>/dev/null || fail "the clock ended after mapping its window"
# The desktop entry's StartupWMClass must name the window's class, or the
# desktop cannot tie the running window to its menu entry and icon.
wmclass=$(xprop -id "$window" WM_CLASS)
wanted=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/org.velmora.Zantor.desktop)
grep -q "\"$wanted\"\$" <<<"$wmclass" \
    || fail "window class ($wmclass) does not match StartupWMClass=$wanted"
end_process 10 "the installed clock" "$clock" || fail "the installed clock did not end on SIGTERM"
clock=""

echo "== remove it"
apt_get remove "$package" >"$tmp/remove.log" 2>&1 || { cat "$tmp/remove.log"; fail "apt-get remove failed"; }
installed=0
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    fail "$package is still installed after apt-get remove"
fi
left=0
while read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then
        echo "left behind: $path" >&2
        left=1
    fi
done <"$tmp/files"
[ "$left" = 0 ] || fail "files of $package are left after removal"
echo "PASS"
