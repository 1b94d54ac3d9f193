#!/usr/bin/env bash
# single-instance.sh ZANTOR: one clock per user and settings file. A second
# start on the same file must end at once with status 0, open no second
# window and bring the running clock back from the taskbar; a start on
# another settings file is another clock; after the first clock ended, a
# new start is a clock again.
set -euo pipefail
zantor=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
title='Ｖｅｌｍｏｒａ'

tmp=$(mktemp -d)
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$tmp/other"
# The runtime folder's path 200 characters long (a socket file's path may
# have 107 bytes at most).
runtime=$tmp/runtime
while [ ${#runtime} -lt 200 ]; do runtime=$runtime/rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr; done
runtime=${runtime:0:199}r
mkdir -p "$runtime"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
first=
third=
cleanup() {
    end_processes $first $third
    rm -rf "$tmp"
}
trap cleanup EXIT
show_logs() {
    for log in "$tmp"/*.log; do
        echo "--- $log:"
        cat "$log"
    done
}
fail() {
    echo "FAIL: $*" >&2
    show_logs >&2
    exit 1
}
clocks() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l; }
clocks_are() { [ "$(clocks)" = "$1" ]; }
minimized() { xprop -id "$1" WM_STATE | grep -q 'Iconic'; }
normal() { xprop -id "$1" WM_STATE | grep -q 'Normal'; }

"$zantor" >"$tmp/first.log" 2>&1 &
first=$!
within 30 clocks_are 1 || fail "the first clock mapped no window"
window=$(xdotool search --onlyvisible --name "^$title\$" | head -n1)

# Minimized: the second start must bring it back.
xdotool windowminimize "$window"
within 10 minimized "$window" || fail "the window manager did not minimize the clock"

status=0
timeout 30 "$zantor" >"$tmp/second.log" 2>&1 || status=$?
[ "$status" = 0 ] || fail "the second start ended with status $status"
kill -0 "$first" 2>/dev/null || fail "the first clock ended when the second started"
within 10 normal "$window" || fail "the running clock was not brought back from the taskbar"
sleep 1
clocks_are 1 || fail "$(clocks) clock windows after the second start"

# Another settings file: another clock, the first one stays.
XDG_CONFIG_HOME=$tmp/other "$zantor" >"$tmp/third.log" 2>&1 &
third=$!
within 30 clocks_are 2 || fail "a clock on another settings file did not start"
kill -0 "$third" 2>/dev/null || fail "the clock on another settings file ended"
end_process 10 "the clock on another settings file" "$third" || fail "the third clock did not end"
third=

# The first one gone (killed, so its lock and socket are left behind): the
# next start is a clock of its own.
kill -KILL "$first"
wait_for 10 "the first clock, killed" "$first" || true
first=
within 10 clocks_are 0 || fail "the killed clock's window stayed"
"$zantor" >"$tmp/fourth.log" 2>&1 &
first=$!
within 30 clocks_are 1 || fail "no clock started after the first one died"
end_processes $first
first=

# Something that is no file where the lock goes: a clock all the same.
mkdir -p "$tmp/broken/runtime" "$tmp/broken/config"
chmod 700 "$tmp/broken/runtime"
key=$(printf '%s' "$tmp/broken/config/Hoskel.conf" | sha256sum | cut -c1-16)
mkdir "$tmp/broken/runtime/Zantor-$key.lock"
XDG_RUNTIME_DIR=$tmp/broken/runtime XDG_CONFIG_HOME=$tmp/broken/config \
    "$zantor" >"$tmp/fifth.log" 2>&1 &
first=$!
within 30 clocks_are 1 || fail "no clock started where the lock could not be opened"
grep -q "Cannot open the lock" "$tmp/fifth.log" || fail "the clock did not say why it keeps no lock"
echo PASS
