#!/usr/bin/env bash
# with-xvfb.sh COMMAND...: runs COMMAND on a private X display of its own
# (Xvfb, 1280x1024), with the openbox window manager when WITH_WM=1, and
# stops them again. Exits with COMMAND's status.
set -u
tmp=$(mktemp -d)
cleanup() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
done
if [ ! -s "$tmp/display" ]; then
    echo "with-xvfb: Xvfb did not start" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

if [ "${WITH_WM:-0}" = 1 ]; then
    # Ready once it has named its check window on the root window. On a
    # busy machine its first connection has been seen to fail: it is
    # started again then, up to three times.
    wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    for try in 1 2 3; do
        openbox --sm-disable >"$tmp/wm.log" 2>&1 &
        wm=$!
        for _ in $(seq 200); do
            wm_ready || ! kill -0 "$wm" 2>/dev/null && break
            sleep 0.05
        done
        wm_ready && break
        kill "$wm" 2>/dev/null
        wait "$wm" 2>/dev/null
        wm=
        echo "with-xvfb: openbox did not start (try $try):" >&2
        cat "$tmp/wm.log" >&2
        sleep 0.2
    done
    if [ -z "$wm" ]; then
        echo "with-xvfb: no window manager; Xvfb's log:" >&2
        cat "$tmp/xvfb.log" >&2
        exit 1
    fi
fi

"$@"
exit $?
