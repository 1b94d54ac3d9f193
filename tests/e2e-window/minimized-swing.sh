#!/usr/bin/env bash
# minimized-swing.sh ZANTOR LAMP_WATCH: the pendulum goes on while the clock
# is minimized. The real clock swings at one step a second; its lamps are
# read back from the X server (lamp-watch) before it is minimized through
# the window manager and after it is restored, and the steps between the
# last move seen before and the first move seen after must be those of the
# time between them: a swing that stood still while minimized comes back
# four steps and more behind. Restored, the caption is the usual one again.
set -euo pipefail
zantor=$1
watch=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

tmp=$(mktemp -d)
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
interval=1000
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
    exit 1
}

printf '[Zantor]\nKivEnabled=1\nKivInterval=%s\n' "$interval" >"$XDG_CONFIG_HOME/Hoskel.conf"
"$zantor" >"$tmp/zantor.log" 2>&1 &
pid=$!
within 60 find_window || fail "the clock's window did not appear"

ms_now() { date +%s%3N; }

# watch_moves NAME: watches the lamps until the light has moved twice;
# NAME.moves gets one line per move: the moment (ms, this machine's clock)
# and the step of the swing it went to. Fails while the window is not
# drawn yet.
watch_moves() {
    local start
    start=$(ms_now)
    LAMP_WATCH_TRACE=1 "$watch" "$wid" 1 "$interval" >"$tmp/$1.out" 2>&1 || return 1
    # A move to the right lights lamp n at step n, one to the left at 19 - n.
    awk -v start="$start" '
        / ms at / && $NF ~ /^[0-9]$/ {
            lamp = $NF + 0
            if (last != "" && lamp != last)
                printf "%.0f %d\n", start + $1, (lamp > last ? lamp : 19 - lamp)
            last = lamp
        }
    ' "$tmp/$1.out" >"$tmp/$1.moves"
    [ -s "$tmp/$1.moves" ] || fail "no move of the light seen ($1): $(cat "$tmp/$1.out")"
}

caption() { xprop -id "$wid" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p'; }
minimized() { xprop -id "$wid" WM_STATE | grep -q Iconic; }
shown() { xprop -id "$wid" WM_STATE | grep -q Normal; }

# The swing shown, then at least four seconds minimized, counted by the
# seconds the caption shows.
within 20 shown || fail "the clock's window was not shown"
# Dark until its first step, which lights lamp 0.
swinging() { "$watch" "$wid" 1 "$interval" >/dev/null 2>&1; }
within 30 swinging || fail "the lamps did not swing: $("$watch" "$wid" 1 "$interval" 2>&1)"
within 10 watch_moves before || fail "lamp-watch (before): $(grep -v ' ms at ' "$tmp/before.out")"
xdotool windowminimize "$wid"
within 10 minimized || fail "the window manager did not minimize the clock"
captions=()
end=$((SECONDS + 20))
while [ "${#captions[@]}" -lt 5 ]; do
    [ "$SECONDS" -lt "$end" ] || fail "in 20 s minimized the caption showed only: ${captions[*]-none}"
    c=$(caption)
    if [[ $c =~ ^[0-9]{2}-[0-9]{2}-[0-9]{4}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]]; then
        case " ${captions[*]-} " in *" ${c#* } "*) ;; *) captions+=("${c#* }") ;; esac
    fi
    sleep 0.1
done
echo "minimized, the caption showed: ${captions[*]}"
xdotool windowactivate "$wid" >/dev/null 2>&1 || true
# Read from the first frame after the map, where the window was before.
top=$(sed -n 's/.*client area from row \([0-9]*\) at.*/\1/p' "$tmp/before.out")
at=$(sed -n 's/.*client area from row [0-9]* at \([0-9]*,[0-9]*\).*/\1/p' "$tmp/before.out")
"$watch" "$wid" 1 "$interval" --from-map "$top" "$at" >"$tmp/restore.out" 2>&1 ||
    fail "restored: $(cat "$tmp/restore.out")"
within 10 watch_moves after || fail "lamp-watch (after): $(grep -v ' ms at ' "$tmp/after.out")"

read -r t0 s0 < <(tail -n1 "$tmp/before.moves")
read -r t1 s1 < <(head -n1 "$tmp/after.moves")
elapsed=$((t1 - t0))
steps=$(((s1 - s0 + 20) % 20))
# The step under way at the minimizing and the one under way at the restore
# may each be lost: up to two steps fewer than the time gives, none more.
echo "from step $s0 to step $s1 in $elapsed ms: $steps steps"
[ "$elapsed" -lt 18000 ] || fail "the watch took too long to tell the steps apart: $elapsed ms"
lo=$((elapsed / interval - 2)) hi=$(((elapsed + interval / 2) / interval))
[ "$steps" -ge "$lo" ] && [ "$steps" -le "$hi" ] ||
    fail "$steps steps in $elapsed ms, not $lo to $hi: the swing did not go on while minimized"

within 10 bash -c "[ \"\$(xprop -id $wid _NET_WM_NAME)\" = '_NET_WM_NAME(UTF8_STRING) = \"Ｖｅｌｍｏｒａ\"' ]" ||
    fail "restored, the caption is $(caption), not Ｖｅｌｍｏｒａ"
echo "ok: the swing went on while minimized, and the caption came back"
