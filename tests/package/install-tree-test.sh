#!/usr/bin/env bash
# install-tree-test.sh BUILD_DIR: installs the build into a prefix of its own
# and checks what lands where: the three programs, a menu entry for the clock
# and the delete tool but none for the migration tool, the icons in the
# hicolor theme and the AppStream file, all naming each other consistently.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Into a prefix of its own, the way the README installs (the manifest and
# the uninstall name the files by the prefix). Some of the folders are there
# already, as on a real system, one holding a file of someone else's; the
# rest the install makes.
root="$tmp/root/usr"
mkdir -p "$root/bin" "$root/share/man/man1" "$root/share/icons/hicolor"
touch "$root/share/man/man1/other.1.gz"
(cd "$tmp/root" && find . | sort) >"$tmp/before"
rm -f "$build/install_folders.txt"
cmake --install "$build" --prefix "$root" >"$tmp/log" 2>&1 \
    || { cat "$tmp/log"; fail "cmake --install failed"; }
# Again, as after a rebuild: the folders the first install made are still
# the install's to remove.
cmake --install "$build" --prefix "$root" >"$tmp/log" 2>&1 \
    || { cat "$tmp/log"; fail "cmake --install failed the second time"; }

for program in Zantor KivRDel KivRegM; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is not installed"
done

apps="$root/share/applications"
entries=$(cd "$apps" && ls)
[ "$entries" = "$(printf 'org.velmora.KivRDel.desktop\norg.velmora.Zantor.desktop')" ] \
    || fail "menu entries are: $entries"
if grep -l 'KivRegM' "$apps"/*.desktop; then
    fail "the silent migration tool must not appear in the menu"
fi

# Each entry starts a program that is installed and shows an icon that is.
for entry in "$apps"/*.desktop; do
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    [ -x "$root/bin/${exec_line%% *}" ] || fail "$(basename "$entry"): Exec=$exec_line is not installed"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$root/share/icons/hicolor/32x32/apps/$icon.png" ] \
        || fail "$(basename "$entry"): Icon=$icon has no 32x32 picture"
    [ "$icon.desktop" = "$(basename "$entry")" ] || fail "$(basename "$entry") shows the icon $icon"
done
grep -qx 'Name=Ｖｅｌｍｏｒａ' "$apps/org.velmora.Zantor.desktop" || fail "the clock's menu name"
grep -Eq '^Categories=.*Clock;' "$apps/org.velmora.Zantor.desktop" || fail "the clock's categories"

# Both icons at the sizes panels, menus and software centres ask for; each
# file as large as its folder says.
for px in 16 22 24 32 48 64 96 128 256; do
    for id in org.velmora.Zantor org.velmora.KivRDel; do
        file "$root/share/icons/hicolor/${px}x$px/apps/$id.png" | grep -q "PNG image data, $px x $px," \
            || fail "no $px x $px icon $id"
    done
done
extra=$(cd "$root/share/icons/hicolor" && ls | grep -vxE '(16|22|24|32|48|64|96|128|256)x\1') || true
[ -z "$extra" ] || fail "icon folders of other sizes: $extra"

# Each program's manual page tells every option its --help does.
for program in Zantor KivRDel KivRegM; do
    page="$root/share/man/man1/$program.1.gz"
    [ -f "$page" ] || fail "no manual page for $program"
    man=$(zcat "$page" | sed 's/\\-/-/g; s/\\f[BIR]//g; s/\\f\\,//g; s/\\\/\\fR//g')
    for option in $("$root/bin/$program" --help | grep -oE -- '--[a-z-]+' | sort -u); do
        grep -qF -- "$option" <<<"$man" || fail "$program.1 does not tell $option"
    done
done

# The installed clock starts at login from a copy of the entry installed
# with it.
autostart=$tmp/config/autostart/org.velmora.Zantor.desktop
XDG_CONFIG_HOME=$tmp/config XDG_DATA_DIRS=$tmp/none "$root/bin/Zantor" --autostart on >"$tmp/said" \
    || fail "Zantor --autostart on failed: $(cat "$tmp/said")"
cmp -s "$autostart" "$apps/org.velmora.Zantor.desktop" || fail "the autostart entry is not the installed one"
grep -qF "$autostart" "$tmp/said" || fail "Zantor --autostart on did not say which file: $(cat "$tmp/said")"

# The AppStream file launches the clock's menu entry and names the programs.
metainfo="$root/share/metainfo/org.velmora.Zantor.metainfo.xml"
grep -q '<launchable type="desktop-id">org.velmora.Zantor.desktop</launchable>' "$metainfo" \
    || fail "metainfo does not launch org.velmora.Zantor.desktop"
for program in Zantor KivRDel KivRegM; do
    grep -q "<binary>$program</binary>" "$metainfo" || fail "metainfo does not provide $program"
done
# The README's uninstall, word for word but for the build folder: nothing of
# ours is left, not even an empty folder, and everything that was there
# before still is.
uninstall=$(sed -n 's/^sudo \(xargs .*< \)build\//\1/p' "$(dirname "$0")/../../README.md")
[ "$(wc -l <<<"$uninstall")" -eq 2 ] || fail "the README's uninstall commands: $uninstall"
while read -r command; do
    (cd "$build" && eval "$command") || fail "the README's '$command' failed"
done <<<"$uninstall"
(cd "$tmp/root" && find . | sort) >"$tmp/after"
diff "$tmp/before" "$tmp/after" >"$tmp/left" || fail "the uninstall left or took away: $(cat "$tmp/left")"
echo PASS
