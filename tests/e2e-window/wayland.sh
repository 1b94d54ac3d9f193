#!/usr/bin/env bash
# wayland.sh ZANTOR: the real clock in a Wayland session, on a headless
# weston of its own: natively (no XWayland, Qt's wayland platform chosen by
# the toolkit itself) and through XWayland (the clock's own choice when
# both are there). Natively the window must map with the app id
# org.velmora.Zantor, which names its desktop entry, and quitting must
# leave the stored place alone, for the compositor never tells it; through
# XWayland the window must map with the class of its desktop entry.
set -euo pipefail
zantor=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
title='Ｖｅｌｍｏｒａ'
app_id=org.velmora.Zantor

tmp=$(mktemp -d)
chmod 700 "$tmp"
weston=
clock=
cleanup() {
    end_processes $clock $weston
    rm -rf "$tmp"
}
trap cleanup EXIT
show_logs() {
    for log in "$tmp"/*.log; do
        echo "--- $log:"
        tail -n 40 "$log"
    done
}
fail() {
    echo "FAIL: $*" >&2
    show_logs >&2
    exit 1
}
# start_weston NAME [--xwayland]: a headless compositor on its own socket.
start_weston() {
    local name=$1
    shift
    weston --backend=headless-backend.so --socket="$name" --idle-time=0 "$@" \
        --log="$tmp/weston-$name.log" >/dev/null 2>&1 &
    weston=$!
    within 20 test -S "$XDG_RUNTIME_DIR/$name" || fail "weston did not start"
    export WAYLAND_DISPLAY=$name
}
stop() {
    end_process 10 "the clock" "$clock" || fail "the clock did not end on SIGTERM within 10 s"
    clock=
    end_process 10 "weston" "$weston" || fail "weston did not end on SIGTERM within 10 s"
    weston=
}

export XDG_RUNTIME_DIR=$tmp XDG_SESSION_TYPE=wayland
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
unset DISPLAY QT_QPA_PLATFORM
conf=$XDG_CONFIG_HOME/Hoskel.conf
printf '[Zantor]\nSetPosition=1\nSetPositionTop=3000\nSetPositionLeft=6000\n' >"$conf"

echo "== natively"
start_weston native
WAYLAND_DEBUG=client "$zantor" >"$tmp/native.log" 2>&1 &
clock=$!
# Mapped: the app id set, the compositor's configure acknowledged and a
# buffer committed to the surface.
mapped() {
    grep -qF "set_app_id(\"$app_id\")" "$tmp/native.log" \
        && grep -q 'xdg_surface@[0-9]*\.ack_configure' "$tmp/native.log" \
        && grep -A3 'wl_surface@[0-9]*\.attach(wl_buffer@' "$tmp/native.log" | grep -q 'commit()'
}
within 30 mapped || fail "the clock did not map natively with the app id $app_id"
if grep -q 'set_app_id' "$tmp/native.log" && grep 'set_app_id' "$tmp/native.log" | grep -vqF "\"$app_id\""; then
    fail "a window announced another app id: $(grep set_app_id "$tmp/native.log")"
fi
kill -0 "$clock" 2>/dev/null || fail "the clock ended after mapping"
# Ended as the session ends it: the stored place must be the one it had.
end_process 10 "the clock, ended by SIGTERM" "$clock" || fail "the clock did not end on SIGTERM within 10 s"
clock=
grep -qx 'SetPositionTop=3000' "$conf" && grep -qx 'SetPositionLeft=6000' "$conf" \
    || fail "the place was overwritten with one the compositor never told: $(tr '\n' ' ' <"$conf")"
stop

echo "== through XWayland"
start_weston xwayland --xwayland
within 20 grep -q 'xserver listening on display' "$tmp/weston-xwayland.log" \
    || fail "weston's XWayland did not start"
export DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$tmp/weston-xwayland.log" | head -n1)
"$zantor" >"$tmp/xwayland.log" 2>&1 &
clock=$!
window=$(timeout 40 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) || true
[ -n "$window" ] || fail "the clock mapped no window through XWayland"
wanted=$(sed -n 's/^StartupWMClass=//p' "$here/../../packaging/Zantor.desktop.in")
xprop -id "$window" WM_CLASS | grep -q "\"$wanted\"\$" \
    || fail "window class $(xprop -id "$window" WM_CLASS) does not match StartupWMClass=$wanted"
kill -0 "$clock" 2>/dev/null || fail "the clock ended after mapping through XWayland"
stop
echo PASS
