#!/usr/bin/env bash
# with-xvfb.sh COMMAND...: runs COMMAND on a private X display of its own
# (Xvfb, 1280x1024), with the openbox window manager when WITH_WM=1, and
# stops them again. Exits with COMMAND's status. COMMAND gets
# WITH_XVFB_SECONDS (170 unless set: less than ctest's 180) to end; then it
# and what it started are killed. The servers' logs are shown when COMMAND
# fails or is killed.
set -u
. "$(dirname "$0")/processes.sh"
. "$(dirname "$0")/xvfb.sh"
tmp=$(mktemp -d)
show_logs() {
    for log in "$tmp"/*.log; do
        echo "--- $log:"
        tail -n 40 "$log"
    done
}
cleanup() {
    end_process 10 "openbox" "${wm:-}"
    end_process 10 "Xvfb" "${xvfb:-}"
    rm -rf "$tmp"
}
trap cleanup EXIT

start_xvfb "$tmp" || exit 1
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
        end_process 10 "openbox" "$wm"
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

    # openbox names its check window before its event loop runs. A window
    # mapped in between has been seen to wait, unmanaged and unmapped,
    # until openbox's next event came: a minute and more. So a probe window
    # is mapped first, and a root property is touched (an event for
    # openbox) until openbox manages the probe; then the probe goes.
    # The first key sent through the test extension comes from another
    # keyboard than the server's own, whose map openbox is told of: it
    # lets go of its key bindings and takes them again, and a key sent
    # meanwhile (Alt+F4, say) went past them. So one key goes now, which
    # openbox has dealt with by the time it manages the probe.
    xdotool key shift
    clients() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -c 0x; }
    xev -geometry 1x1 >/dev/null 2>&1 &
    probe=$!
    for i in $(seq 100); do
        [ "$(clients)" -gt 0 ] && break
        xprop -root -f _VELMORA_WAKE 32c -set _VELMORA_WAKE "$i" 2>/dev/null
        sleep 0.1
    done
    managed=$(clients)
    end_process 10 "the probe window (xev)" "$probe"
    xprop -root -remove _VELMORA_WAKE 2>/dev/null
    if [ "$managed" -eq 0 ]; then
        echo "with-xvfb: openbox did not manage a probe window in 10 s; its log:" >&2
        cat "$tmp/wm.log" >&2
        exit 1
    fi
    for _ in $(seq 100); do
        [ "$(clients)" -eq 0 ] && break
        sleep 0.05
    done
fi

# In a session of its own, so that what it started goes with it.
setsid "$@" &
test=$!
status=0
wait_for "${WITH_XVFB_SECONDS:-170}" "the test: $*" "$test" || status=$?
if [ "$status" = 124 ]; then
    kill -KILL -- "-$test" 2>/dev/null
    status=1
elif [ "$status" != 0 ]; then
    # Whether the servers went on to the end tells a test's fault from a
    # display lost under it.
    ours "$xvfb" || echo "with-xvfb: Xvfb had ended before the test did" >&2
    [ -z "${wm:-}" ] || ours "$wm" || echo "with-xvfb: openbox had ended before the test did" >&2
    show_logs >&2
fi
exit "$status"
