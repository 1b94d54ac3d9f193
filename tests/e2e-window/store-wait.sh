#!/usr/bin/env bash
# store-wait.sh ZANTOR: the real clock while another program holds the
# store's lock (as `flock Hoskel.conf.lock ...` takes it, and never lets go
# by itself). Menu commands that write wait for the lock, and meanwhile the
# clock's time goes on: the digits of its time label, read back from the X
# server, keep changing. Once the holder goes, the changes land in the file
# in the order they were made. A holder that stays past the bound gets the
# message that the settings cannot be saved, and the file keeps what it held.
set -euo pipefail
zantor=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

tmp=$(mktemp -d)
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
conf=$XDG_CONFIG_HOME/Hoskel.conf
pid=
cleanup() {
    end_processes $pid
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- clock's output:" >&2
    cat "$tmp/zantor.log" >&2 || true
    echo "--- the file:" >&2
    cat "$conf" >&2 || true
    exit 1
}

# The pixels of the time label (56,24 177x41 below the menu bar), as a hash.
time_pixels() {
    import -window "$wid" -crop "177x41+56+$((24 + menubar))" +repage rgb:- 2>/dev/null | md5sum
}

# seconds_go_on N: the time label shows N different pictures (the second
# changed N - 1 times), looked at every 0.2 s for at most 10 s.
seconds_go_on() {
    local want=$1 seen=() h end=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$end" ]; do
        h=$(time_pixels)
        case " ${seen[*]-} " in *" ${h%% *} "*) ;; *) seen+=("${h%% *}") ;; esac
        if [ "${#seen[@]}" -ge "$want" ]; then
            echo "the time label showed $want different pictures"
            return 0
        fi
        sleep 0.2
    done
    echo "the time label showed ${#seen[@]} different pictures in 10 s, want $want" >&2
    return 1
}

is_file() { [ "$(cat "$conf" 2>/dev/null)" = "$1" ]; }

# The clock's windows with its caption: its own, and a message box it shows.
boxes() { xdotool search --onlyvisible --name '^Ｖｅｌｍｏｒａ$' 2>/dev/null | wc -l; }
box_shown() { [ "$(boxes)" -ge 2 ]; }

"$zantor" >"$tmp/zantor.log" 2>&1 &
pid=$!
within 60 find_window || fail "the clock's window did not appear"
within 10 bash -c "xwininfo -id $wid | grep -q '^  Width: 289\$'" || fail "the clock did not open at its width"
height=$(xwininfo -id "$wid" | awk '/^  Height:/ { print $2 }')
menubar=$((height - 209))
seconds_go_on 2 || fail "the clock's time does not go on before any wait"

# Another program takes the lock and keeps it.
exec 9>>"$conf.lock"
flock -n 9 || fail "could not take the lock"

# 常に手前に表示, then ミニサイズ while the first waits.
menu alt+s Return
seconds_go_on 3 || fail "the time stood still while 常に手前に表示 waited for the lock"
menu alt+w m
# One change of the second is enough here: the first change's 10 s run on.
seconds_go_on 2 || fail "the time stood still while ミニサイズ waited behind it"
[ ! -e "$conf" ] || fail "the file was written while the lock was held: $(cat "$conf")"

flock -u 9
within 10 is_file $'[Zantor]\nWinpos=1\nSize=1' || fail "after the holder went, the file holds: $(cat "$conf" 2>/dev/null)"
echo "ok: both changes landed in order once the lock was free"

# A holder that stays: after 10 s the change gives up and says so; the
# file keeps what it held, and the time never stops.
flock -n 9 || fail "could not take the lock again"
before=$(cat "$conf")
menu alt+s Return
seconds_go_on 4 || fail "the time stood still while waiting for a holder that stays"
within 20 box_shown || fail "no message after the holder stayed past the bound"
is_file "$before" || fail "the file changed under a holder: $(cat "$conf")"
flock -u 9
exec 9>&-
echo "ok: the message showed after the bound and the file kept: $(echo $before)"
