#!/usr/bin/env bash
# package-test.sh SOURCE_DIR VERSION: builds the Debian packages the way a
# distribution does, with dpkg-buildpackage from a clean copy of the sources
# (the source package and the binary one with its -dbgsym package), checks
# them with lintian at every level, installs the binary package on this
# machine with apt-get, starts the installed clock on the display in
# $DISPLAY and checks that its window maps, then removes the package and
# checks that its files went with it.
#
# Installing into the machine needs root: CI runs as root on a machine of its
# own. Elsewhere the test is skipped (exit 77).
set -euo pipefail
source=$1
version=$2
. "$(dirname "$0")/../support/processes.sh"
package=velmora
title='Ｖｅｌｍｏｒａ'

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installs a package into the machine; needs root (CI runs it as root)"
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

echo "== a clean copy of the sources"
# What a fresh clone holds (with the changes not yet committed), never a
# build folder.
mkdir "$tmp/src"
tree="$tmp/src/$package"
mkdir "$tree"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard \
        | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
        | tar --null -T - -cf -) | tar -xf - -C "$tree"
else
    tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$tree"
fi

echo "== build the source and binary packages"
# dpkg-buildpackage checks the build dependencies first. The programs are
# built again, without the tests, on up to four processors (the machine may
# be shared).
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc) \
    >"$tmp/build.log" 2>&1 || { tail -n 60 "$tmp/build.log"; fail "dpkg-buildpackage failed"; }
deb="$tmp/src/${package}_${version}_$(dpkg --print-architecture).deb"
dbgsym="$tmp/src/${package}-dbgsym_${version}_$(dpkg --print-architecture).deb"
changes="$tmp/src/${package}_${version}_$(dpkg --print-architecture).changes"
for file in "$deb" "$dbgsym" "$changes" "$tmp/src/${package}_${version}.dsc"; do
    [ -f "$file" ] || fail "no $(basename "$file") in $(ls "$tmp/src")"
done
ls "$tmp/src"
dpkg-deb --field "$deb"

echo "== lintian"
# The upload as a whole: the source package, the binary package and its
# -dbgsym package, checked together. Nothing at any level (hardening,
# stripping and unneeded sections among the checks); only what a
# debian/*lintian-overrides says why is allowed.
lintian -E -I --pedantic --tag-display-limit 0 \
    --fail-on error,warning,info,pedantic,experimental "$changes" >"$tmp/lintian.log" 2>&1 \
    || { cat "$tmp/lintian.log"; fail "lintian finds something"; }
if grep -E '^[EWIPXO]: ' "$tmp/lintian.log"; then
    fail "lintian finds something"
fi

# The programs are stripped, their debugging symbols in the -dbgsym package.
mkdir "$tmp/unpacked"
dpkg-deb -x "$deb" "$tmp/unpacked"
for program in Zantor KivRDel KivRegM; do
    file "$tmp/unpacked/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
    if readelf -S "$tmp/unpacked/usr/bin/$program" | grep -qE '\.comment|\.debug_'; then
        fail "$program still has a .comment or debugging section"
    fi
done
symbols=$(dpkg-deb --contents "$dbgsym" | grep -c '/usr/lib/debug/.build-id/.*\.debug$') || true
[ "$symbols" -eq 3 ] || fail "the -dbgsym package holds $symbols files of debugging symbols, not 3"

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
# Building and checking happen in a folder of this test's own; only one
# package test at a time installs into the machine, whichever build tree
# runs it. The lock is held until the package is removed again.
lockdir=/run/lock
[ -d "$lockdir" ] || lockdir=/tmp
exec 9>"$lockdir/velmora-package-test.lock"
flock -w 600 9 || fail "another package test held $lockdir/velmora-package-test.lock for 600 s"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "SKIP: $package is installed already; remove it (apt-get remove $package) to run this test"
    exit 77
fi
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
