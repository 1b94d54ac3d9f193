#!/usr/bin/env bash
# always-on-top.sh ZANTOR: runs the real clock on the current display under a
# window manager and drives its menu with key presses. Switching "常に手前に
# 表示" on must give the window _NET_WM_STATE_ABOVE, keep it above a window
# activated after it, store Winpos "1" and give it the outer size 297 x 255
# also from the mini layout, without moving it; switching it off must undo
# the first three and keep the size and the place.
#
# Sizes are checked on our own window, inside the window manager's frame: an
# outer size of 297 x 255 is a client of 289 x 209 below the menu bar (see
# layout/WindowGeometry.h), and the menu bar's height is taken from the
# window as the clock opens it, which is already 297 x 255.
set -euo pipefail
zantor=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

tmp=$(mktemp -d)
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
conf=$XDG_CONFIG_HOME/Hoskel.conf
pid=
other=
cleanup() {
    end_processes $pid $other
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- clock's output:" >&2
    cat "$tmp/zantor.log" >&2 || true
    echo "--- display $DISPLAY; the clock is $(kill -0 "$pid" 2>/dev/null && echo running || echo gone)" >&2
    xwininfo -root -children 2>&1 | head -n 20 >&2 || true
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        xwininfo -id "$w" 2>&1 | grep -E 'xwininfo:|Map State' >&2 || true
    done
    exit 1
}

# The value of KEY in the store's [Zantor] group, empty when absent.
stored() {
    [ -f "$conf" ] || return 0
    awk -v key="$1" '
        /^\[/ { group = ($0 == "[Zantor]"); next }
        group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$conf"
}
stored_is() { [ "$(stored "$1")" = "$2" ]; }

# Our window's size inside the frame, as "WIDTHxHEIGHT".
size() {
    xwininfo -id "$wid" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'
}
size_is() { [ "$(size)" = "$1" ]; }

above() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! above; }

# The place of window W in the window manager's stacking order, bottom
# first; -1 when it is not listed.
stacking_index() {
    local i=0 w
    for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g'); do
        if [ $((w)) -eq $(($1)) ]; then
            echo "$i"
            return
        fi
        i=$((i + 1))
    done
    echo -1
}
# Whether window A lies above window B.
stacked_over() {
    local a b
    a=$(stacking_index "$1")
    b=$(stacking_index "$2")
    [ "$a" -ge 0 ] && [ "$b" -ge 0 ] && [ "$a" -gt "$b" ]
}

# Our window's place on the screen, as "X,Y".
place() { xdotool getwindowgeometry "$wid" | awk '/Position:/ { print $2 }'; }

"$zantor" >"$tmp/zantor.log" 2>&1 &
pid=$!
within 60 find_window || fail "the clock's window did not appear"
[ "$(xdotool getwindowname "$wid")" = "Ｖｅｌｍｏｒａ" ] || fail "caption: $(xdotool getwindowname "$wid")"

# As it opens, the clock has made the z-order call (not on top): 297 x 255.
within 10 bash -c "xwininfo -id $wid | grep -q '^  Width: 289\$'" || fail "opening width: $(size)"
height=$(size)
height=${height#*x}
menubar=$((height - 209))
[ "$menubar" -ge 10 ] && [ "$menubar" -le 60 ] || fail "opening size $(size): no room for a menu bar"
normal="289x$height"
not_above || fail "above before the command"
[ -z "$(stored Winpos)" ] || fail "Winpos stored before the command: $(stored Winpos)"

# The mini layout first: the z-order call must bring back the outer size.
menu alt+w m
within 10 stored_is Size 1 || fail "ミニサイズ: Size is '$(stored Size)'"
within 10 bash -c "! xwininfo -id $wid | grep -q '^  Width: 289\$'" || fail "mini layout, still $(size)"
mini=$(size)

# Another window, activated after the clock, over the same place.
xmessage -geometry 400x300+0+0 "other window" 2>/dev/null &
other=$!
other_wid=
find_other() {
    other_wid=$(xdotool search --onlyvisible --classname '^xmessage$' 2>/dev/null | head -n1)
    [ -n "$other_wid" ]
}
within 20 find_other || fail "the other window did not appear"
timeout 10 xdotool windowactivate --sync "$other_wid" >/dev/null 2>&1 || true
within 10 stacked_over "$other_wid" "$wid" ||
    fail "the other window, activated, did not come over the clock"

before=$(place)
menu alt+s Return
within 10 stored_is Winpos 1 || fail "常に手前に表示 on: Winpos is '$(stored Winpos)'"
within 10 above || fail "常に手前に表示 on: no _NET_WM_STATE_ABOVE: $(xprop -id "$wid" _NET_WM_STATE)"
within 10 size_is "$normal" || fail "常に手前に表示 on: size $(size), want $normal"
echo "mini layout $mini, on top $(size)"
[ "$(place)" = "$before" ] || fail "常に手前に表示 on moved the window from $before to $(place)"
stored_is Size 1 || fail "常に手前に表示 on: Size is '$(stored Size)'"

# Activating the other window must not bring it over the clock.
timeout 10 xdotool windowactivate --sync "$other_wid" >/dev/null 2>&1 || true
within 10 stacked_over "$wid" "$other_wid" || fail "the clock is not above a window activated after it"

menu alt+s Return
within 10 stored_is Winpos 0 || fail "常に手前に表示 off: Winpos is '$(stored Winpos)'"
within 10 not_above || fail "常に手前に表示 off: still _NET_WM_STATE_ABOVE"
within 10 size_is "$normal" || fail "常に手前に表示 off: size $(size), want $normal"
[ "$(place)" = "$before" ] || fail "常に手前に表示 off moved the window from $before to $(place)"
# An ordinary window again: the other one, activated, comes over it.
timeout 10 xdotool windowactivate --sync "$other_wid" >/dev/null 2>&1 || true
within 10 stacked_over "$other_wid" "$wid" || fail "常に手前に表示 off: the clock stays above"

# 終了(&X) ends the clock normally.
menu alt+w x
within 10 bash -c "! kill -0 $pid 2>/dev/null" || fail "終了 did not end the clock"
status=0
wait_for 10 "the clock after 終了" "$pid" || status=$?
[ "$status" = 0 ] || fail "the clock ended with status $status"
pid=
echo "ok: above state, stacking, Winpos and the size $normal"
