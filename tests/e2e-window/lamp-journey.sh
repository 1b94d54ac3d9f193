#!/usr/bin/env bash
# lamp-journey.sh ZANTOR LAMP_WATCH SCALE: takes the real clock, at the
# device pixel ratio SCALE, through what a user does with it under a window
# manager, and after every step reads its ten lamps back from the X server
# (lamp-watch): exactly one lamp lit, and the light moving on within two
# steps. The steps: the start; every menu command in turn; each dialog
# closed by its own button and by the window manager (Alt+F4), and looked
# at while open; the speed dialog dragged over the lamps and away; another
# window over the clock and away; minimize and restore; 終了 last.
set -euo pipefail
zantor=$1
watch=$2
scale=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

tmp=$(mktemp -d)
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$tmp/bin"
conf=$XDG_CONFIG_HOME/Hoskel.conf
# A slower swing than the default: a lamp missing for one step (150 ms) is
# then far from the moments a busy machine takes to draw a window again
# (allowed up to half a step).
interval=150
pid=
other=
cleanup() {
    end_processes $pid $other
    rm -rf "$tmp"
}
trap cleanup EXIT

step=start
fail() {
    echo "FAIL at step '$step': $*" >&2
    echo "--- clock's output:" >&2
    cat "$tmp/zantor.log" >&2 || true
    if [ -n "${wid:-}" ]; then
        echo "--- the clock's window and its children, the top one first:" >&2
        xwininfo -tree -id "$wid" 2>&1 | grep -E '^ +(0x|[0-9]+ child)' >&2 || true
    fi
    exit 1
}

# The settings programs the menu starts: one for the region, none for the
# date and time, whatever this machine has installed. The fake writes down
# that it ran and ends.
cat >"$tmp/bin/lxqt-config-locale" <<EOF
#!/bin/sh
echo started >"$tmp/region-started"
EOF
chmod +x "$tmp/bin/lxqt-config-locale"

# The clock away from where the dialogs open, so they can be seen beside it.
left=$((690 * 15 / scale)) top=$((500 * 15 / scale))
cat >"$conf" <<EOF
[Zantor]
SetPosition=1
SetPositionTop=$top
SetPositionLeft=$left
KivEnabled=1
KivInterval=$interval
EOF

PATH=$tmp/bin QT_SCALE_FACTOR=$scale "$zantor" >"$tmp/zantor.log" 2>&1 &
pid=$!

find_window() {
    wid=$(xdotool search --onlyvisible --pid "$pid" --name '^Ｖｅｌｍｏｒａ$' 2>/dev/null | head -n1)
    [ -n "$wid" ]
}
within 60 find_window || fail "the clock's window did not appear"

# look: the lamps, read back from the screen, as the clock is now. The row
# where the black client area begins and the window's place are kept for a
# watch from the next map.
client_top=
client_at=
look() {
    local out
    out=$("$watch" "$wid" "$scale" "$interval" "$@" 2>&1) || fail "$out"
    echo "$step: $out"
    client_top=$(sed -n 's/.*client area from row \([0-9]*\).*/\1/p' <<<"$out")
    client_at=$(sed -n 's/.*client area from row [0-9]* at \([0-9]*,[0-9]*\).*/\1/p' <<<"$out")
}

# A window of the clock's own, managed by the window manager, other than
# the main window, with the given title. (The clock's native child windows
# carry titles too.)
managed() {
    local w
    for w in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,/ /g'); do
        echo $((w))
    done
}
dialog=
find_dialog() {
    dialog=$(xdotool search --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null |
        grep -vx "$wid" | grep -xF "$(managed)" | head -n1)
    [ -n "$dialog" ]
}
dialog_gone() { ! find_dialog "$1"; }

# menu KEYS...: focuses the clock and types KEYS, one after the other.
menu() {
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid"
    for k in "$@"; do
        xdotool key --clearmodifiers "$k"
        sleep 0.15
    done
}

# click WINDOW X Y: a click at (X, Y) of WINDOW in its own unscaled pixels.
click() {
    xdotool mousemove --window "$1" $(($2 * scale)) $(($3 * scale)) click 1
}

stored() {
    awk -v key="$1" '
        /^\[/ { group = ($0 == "[Zantor]"); next }
        group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$conf"
}
stored_is() { [ "$(stored "$1")" = "$2" ]; }

# Dark until its first step, which lights lamp 0.
first_step() { "$watch" "$wid" "$scale" "$interval" >/dev/null 2>&1; }
within 20 first_step || look
look
width() { xwininfo -id "$wid" | awk '/^  Width:/ { print $2 }'; }
normal_width=$(width)

# --- the 時計 menu: mini and back ---
step="ミニサイズ"
menu alt+w m
within 10 stored_is Size 1 || fail "Size is '$(stored Size)'"
narrower() { [ "$(width)" -lt "$normal_width" ]; }
within 10 narrower || fail "still $(width) pixels wide"
look
step="標準サイズ"
menu alt+w n
within 10 stored_is Size 0 || fail "Size is '$(stored Size)'"
wider() { [ "$(width)" -gt $((normal_width * 3 / 4)) ]; }
within 10 wider || fail "still $(width) pixels wide"
look

# --- the 設定 menu, item by item ---
above() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
step="常に手前に表示 on"
menu alt+s Return
within 10 above || fail "no _NET_WM_STATE_ABOVE"
look
step="常に手前に表示 off"
menu alt+s Return
within 10 bash -c "! xprop -id $wid _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" || fail "still above"
look

step="位置保存 off"
menu alt+s Down Return
within 10 stored_is SetPosition 0 || fail "SetPosition is '$(stored SetPosition)'"
look
step="位置保存 on"
menu alt+s Down Return
within 10 stored_is SetPosition 1 || fail "SetPosition is '$(stored SetPosition)'"
look

# A window's top left on the screen, as X,Y.
place() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x "," y }'; }

# The dialog moved to the screen's top left, away from the clock, where
# it is wherever it opened.
aside() {
    xdotool windowmove --sync "$dialog" 0 0 >/dev/null 2>&1 || xdotool windowmove "$dialog" 0 0
    aside_now() { [[ "$(place "$dialog")" =~ ^[0-9]{1,2},[0-9]{1,2}$ ]]; }
    within 10 aside_now || fail "the dialog did not move aside: it is at $(place "$dialog")"
}

# A dialog opened from the menu with KEYS: looked at while open, closed by
# its button at (X, Y) in its own pixels, opened again and closed by the
# window manager.
dialog_both_ways() {
    local title=$1 x=$2 y=$3
    shift 3
    step="$title open"
    menu "$@"
    within 20 find_dialog "$title" || fail "the dialog did not open"
    aside
    look
    step="$title closed by its button"
    click "$dialog" "$x" "$y"
    within 10 dialog_gone "$title" || fail "its button did not close it"
    look
    step="$title open again"
    menu "$@"
    within 20 find_dialog "$title" || fail "the dialog did not open again"
    aside
    look
    step="$title closed by Alt+F4"
    xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    within 10 dialog_gone "$title" || fail "Alt+F4 did not close it"
    look
}

dialog_both_ways 時報設定 184 140 alt+s Down Down Return

# The speed dialog, open beside the clock: dragged by its title over the
# lamps and back.
dialog_both_ways LED速度設定 112 84 alt+s Down Down Down Return
step="LED速度設定 dragged over the lamps and away"
menu alt+s Down Down Down Return
within 20 find_dialog LED速度設定 || fail "the dialog did not open"
aside
from=$(place "$dialog")
clock_at=$(place "$wid")
xdotool mousemove $((${from%,*} + 40)) $((${from#*,} - 8)) mousedown 1
for d in 40 80 120 160; do
    xdotool mousemove $((${clock_at%,*} + d)) $((${clock_at#*,} + d * scale))
    sleep 0.05
done
over() { [ "$(place "$dialog")" != "$from" ]; }
within 10 over || fail "the drag did not move the dialog"
xdotool mousemove $((${from%,*} + 40)) $((${from#*,} - 8)) mouseup 1
back() { [ "$(place "$dialog")" = "$from" ]; }
within 10 back || fail "the dialog did not come back to $from, it is at $(place "$dialog")"
look
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
within 10 dialog_gone LED速度設定 || fail "Alt+F4 did not close it"

step="地域"
menu alt+s Down Down Down Down Return
within 10 test -f "$tmp/region-started" || fail "the region settings program did not start"
look

# No program for the date and time: a message box, closed by its own
# button (the default one, Return), then by the window manager.
step="日付と時刻 message open"
menu alt+s Up Return
within 20 find_dialog Ｖｅｌｍｏｒａ || fail "no message box"
aside
look
step="日付と時刻 message closed by its button"
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
within 10 dialog_gone Ｖｅｌｍｏｒａ || fail "Return did not close the message"
look
step="日付と時刻 message closed by Alt+F4"
menu alt+s Up Return
within 20 find_dialog Ｖｅｌｍｏｒａ || fail "no message box the second time"
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
within 10 dialog_gone Ｖｅｌｍｏｒａ || fail "Alt+F4 did not close the message"
look

dialog_both_ways バージョン情報 120 204 alt+v

# --- other windows and the window manager ---
step="another window over the clock and away"
clock_at=$(place "$wid")
xmessage -geometry "400x300+${clock_at%,*}+${clock_at#*,}" "over the clock" 2>/dev/null &
other=$!
find_other() { xdotool search --onlyvisible --classname '^xmessage$' 2>/dev/null | grep -q .; }
within 20 find_other || fail "the other window did not appear"
end_process 10 "the other window" "$other" || true
other=
within 10 bash -c "! xdotool search --onlyvisible --classname '^xmessage\$' 2>/dev/null | grep -q ." ||
    fail "the other window did not go"
look

minimized() { xprop -id "$wid" WM_STATE | grep -q Iconic; }
for round in 1 2; do
    step="minimize and restore ($round)"
    xdotool windowminimize "$wid"
    within 10 minimized || fail "the window manager did not minimize the clock"
    sleep 0.3
    # The watch starts before the restore and reads from the first frame.
    "$watch" "$wid" "$scale" "$interval" --from-map "$client_top" "$client_at" >"$tmp/restore.out" 2>&1 &
    restore_watch=$!
    xdotool windowactivate "$wid" >/dev/null 2>&1 || true
    status=0
    wait_for 30 "the lamp watch after the restore" "$restore_watch" || status=$?
    [ "$status" = 0 ] || fail "$(cat "$tmp/restore.out")"
    echo "$step: $(cat "$tmp/restore.out")"
done

step="終了"
menu alt+w x
within 10 bash -c "! kill -0 $pid 2>/dev/null" || fail "終了 did not end the clock"
wait_for 10 "the clock after 終了" "$pid" || fail "the clock ended with status $?"
pid=
echo "ok: the lamps swing through the whole journey at scale $scale"
