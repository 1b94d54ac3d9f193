#!/usr/bin/env bash
# man-pages.sh MAN_DIR PROGRAM...: each program's manual page, as man shows
# it at 80 columns, renders without a warning, has every section a reader
# looks for, and names the version the program itself gives.
set -euo pipefail
mandir=$1
shift
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

sections=(NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'EXIT STATUS' 'SEE ALSO')
for program in "$@"; do
    name=$(basename "$program")
    page="$mandir/$name.1.gz"
    [ -f "$page" ] || { fail "no page $page"; continue; }
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || fail "$name.1: man warns: $warnings"
    shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -bx)
    for section in "${sections[@]}"; do
        grep -qx "$section" <<<"$shown" || fail "$name.1 has no section $section"
    done
    # The page's name line is what whatis and apropos show.
    grep -A1 -x NAME <<<"$shown" | grep -qE "^ *$name +- " || fail "$name.1: the NAME line is not '$name - ...'"
    # Where the program's files and environment are, whatever it does.
    for word in Hoskel.conf Hoskel.conf.lock Hoskel.conf.damaged autostart/org.velmora.Zantor.desktop \
        XDG_CONFIG_HOME XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY; do
        grep -qF -- "$word" <<<"$shown" || fail "$name.1 does not tell $word"
    done
    # The footer carries the program's own version.
    version=$("$program" --version)
    footer=$(tail -n 1 <<<"$shown")
    grep -q "^$version " <<<"$footer" || fail "$name.1: footer '$footer', the program says '$version'"
    echo "$name.1: $footer"
done
[ "$failures" -eq 0 ] || exit 1
echo PASS
