#!/usr/bin/env bash
# screenshot.sh ZANTOR OUTPUT: the screenshot of the AppStream file. Starts
# the built clock on the current display with fresh settings, takes its
# window once the pendulum swings and the digits are drawn, and writes it to
# OUTPUT; fails when the picture does not show the clock (yellow digits and
# red lamps on black).
set -euo pipefail
zantor=$1
output=$2
title='Ｖｅｌｍｏｒａ'
. "$(dirname "$0")/../support/processes.sh"
tmp=$(mktemp -d)
clock=
cleanup() {
    end_process 10 "the clock" "$clock"
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$tmp/clock.log" >&2 || true
    exit 1
}

HOME=$tmp XDG_CONFIG_HOME=$tmp/config "$zantor" >"$tmp/clock.log" 2>&1 &
clock=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) || true
[ -n "$window" ] || fail "the clock mapped no window"

# Colours counted in the picture: yellow digits, red lamps, a black face.
count() {
    convert "$1" -depth 8 -format %c histogram:info:- \
        | awk -v c="$2" 'toupper($0) ~ c { n += $1 } END { print n + 0 }'
}
shot=$tmp/shot.png
for _ in $(seq 50); do
    sleep 0.2
    import -window "$window" "$shot" 2>/dev/null || continue
    yellow=$(count "$shot" '#FFFF00')
    red=$(count "$shot" '#FF0000')
    black=$(count "$shot" '#000000')
    if [ "$yellow" -gt 200 ] && [ "$red" -gt 100 ] && [ "$black" -gt 20000 ]; then
        mkdir -p "$(dirname "$output")"
        cp "$shot" "$output"
        identify "$output"
        echo PASS
        exit 0
    fi
done
fail "no picture of the clock: yellow $yellow, red $red, black $black pixels"
