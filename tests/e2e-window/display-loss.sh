#!/usr/bin/env bash
# display-loss.sh ZANTOR [about]: with position memory on, the clock that
# loses its X server (killed, as at many logouts) has stored the place its
# window was last moved to; with "about", while its modal about box is open.
# The test starts and kills an Xvfb of its own.
set -u
source "$(dirname "$0")/common.sh"
zantor=$1
dialog=${2:-}

tmp=$(mktemp -d)
cleanup() {
    end_processes "${clock:-}" "${xvfb:-}"
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "display-loss: $*" >&2
    [ -f "$tmp/clock.err" ] && sed 's/^/  clock: /' "$tmp/clock.err" >&2
    exit 1
}

export HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
store=$XDG_CONFIG_HOME/Hoskel.conf
printf '[Zantor]\nSetPosition=1\nSetPositionTop=1500\nSetPositionLeft=1500\n' >"$store"

. "$support/xvfb.sh"
start_xvfb "$tmp" || fail "Xvfb did not start"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

"$zantor" 2>"$tmp/clock.err" &
clock=$!
find_window() {
    wid=$(xdotool search --onlyvisible --pid "$clock" 2>/dev/null | head -n1)
    [ -n "$wid" ]
}
within 30 find_window || fail "the clock's window did not map in 30 s"
place() { xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Position:/ { print $2 }'; }
place_is() { [ "$(place)" = "$1" ]; }
within 10 place_is 100,100 || fail "the window did not open at its stored place: $(place)"

if [ "$dialog" = about ]; then
    windows() { xdotool search --onlyvisible --pid "$clock" 2>/dev/null | wc -l; }
    two_windows() { [ "$(windows)" -ge 2 ]; }
    xdotool windowfocus --sync "$wid"
    xdotool key --window "$wid" alt+v
    within 10 two_windows || fail "the about box did not open in 10 s"
fi

xdotool windowmove --sync "$wid" 400 300
within 10 place_is 400,300 || fail "the window did not move: $(place)"
# The clock has seen the move once it has drawn since: its next second.
picture() { xwd -silent -id "$wid" 2>/dev/null | md5sum; }
moved=$(picture)
drew_since() { [ "$(picture)" != "$moved" ]; }
within 10 drew_since || fail "the clock drew nothing for 10 s after the move"

kill -KILL "$xvfb"
wait_for 10 "the display server, killed" "$xvfb" || true
xvfb=
status=
for _ in $(seq 100); do
    if ! kill -0 "$clock" 2>/dev/null; then
        wait "$clock"
        status=$?
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || fail "the clock did not end within 10 s of losing its display"
clock=
grep -qx 'SetPositionTop=4500' "$store" && grep -qx 'SetPositionLeft=6000' "$store" \
    || fail "the place moved to (top 4500, left 6000 twips) is not stored (status $status): $(tr '\n' ' ' <"$store")"
echo "display-loss: the clock ended with status $status; stored: $(tr '\n' ' ' <"$store")"
