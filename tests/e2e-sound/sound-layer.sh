#!/usr/bin/env bash
# sound-layer.sh SOUND_TRACE DRIVER
#
# The sound layer against a real sound server of the test's own: what it
# plays, what ends a sound, and that no request waits for a server that is
# missing or hung.
set -euo pipefail
trace=$1
driver=$2

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=sound-server.sh
. "$here/sound-server.sh"
start_sound_server
make_tone "$work/a.wav" 660 0.6
make_tone "$work/b.wav" 880 0.6
# Long enough that a request made after it, late on a busy machine, still
# finds it playing.
make_tone "$work/c.wav" 660 3
# Only the server's null sink may sound, never a device of the machine.
export CANBERRA_DRIVER=pulse

# run NAME REQUEST...: records the requests' sounds into $work/NAME.txt.
run() {
    local name=$1
    shift
    start_recording "$work/$name.raw"
    "$driver" "$@" wait:300 >"$work/$name.out"
    sleep 0.3
    stop_recording
    "$trace" "$work/$name.raw" $rate "$work/a.wav.raw" >"$work/$name.txt"
    echo "== $name: $*"
    cat "$work/$name.out" "$work/$name.txt"
}
sounds() { grep -c '^sound ' "$work/$1.txt" || true; }
# since NAME FIRST SECOND: seconds from request FIRST to request SECOND, as
# the driver made them (its waits run long on a busy machine).
since() {
    local first second
    first=$(grep -F "at $2 " "$work/$1.out" | head -n1 | cut -d' ' -f3)
    second=$(grep -F "at $3 " "$work/$1.out" | head -n1 | cut -d' ' -f3)
    calc "$second - $first"
}
field() { grep "^$2 " "$work/$1.txt" | head -n1 | cut -d' ' -f"$3"; }

# Where the desktop has no sound theme, the beep and the default sound are
# the program's own beep (0.2 s). First, before the server has cached the
# theme's bell.
mkdir -p "$work/no-themes"
for name in ownbeep owndefault; do
    case $name in
    ownbeep) request=beep ;;
    owndefault) request="play:$work/none.wav" ;;
    esac
    XDG_DATA_DIRS=$work/no-themes XDG_DATA_HOME=$work/no-themes run "$name" "$request" wait:900
    [ "$(sounds "$name")" -eq 1 ] || fail "$name: $(sounds "$name") sounds"
    check "$(field "$name" sound 3) > $rate * 0.18 && $(field "$name" sound 3) < $rate * 0.22" ||
        fail "$name: not the program's own beep"
done

single=$(( $(stat -c %s "$work/a.wav.raw") / 2 ))
loud=16384 # the fixtures' peak, half of full scale

run whole "play:$work/a.wav" wait:900
[ "$(sounds whole)" -eq 1 ] || fail "whole: $(sounds whole) sounds"
check "$(field whole sound 3) - $single <= 88 && $single - $(field whole sound 3) <= 88" ||
    fail "whole: $(field whole sound 3) of $single samples"
check "$(field whole match 2) > 0.99" || fail "whole: not the file"

run stopped "play:$work/c.wav" wait:200 stop wait:700
[ "$(sounds stopped)" -eq 1 ] || fail "stopped: $(sounds stopped) sounds"
check "$(field stopped sound 3) < $rate * ($(since stopped "play:$work/c.wav" stop) + 0.25)" ||
    fail "stop did not end the file"

# A new file ends the one that plays: one sound of the first file until the
# second came and then the second's 0.6 s, never the two at once (which
# would reach beyond either one's peak).
run replaced "play:$work/c.wav" wait:200 "play:$work/b.wav" wait:900
[ "$(sounds replaced)" -eq 1 ] || fail "replaced: $(sounds replaced) sounds"
check "$(field replaced sound 3) < $rate * ($(since replaced "play:$work/c.wav" "play:$work/b.wav") + 0.85)" ||
    fail "replaced: the first file went on"
check "$(field replaced sound 4) <= $loud + 200" || fail "replaced: the two files overlapped"

# The beep sounds beside a file and leaves it playing to its end.
run beside "play:$work/c.wav" wait:100 beep wait:3000
[ "$(sounds beside)" -eq 1 ] || fail "beside: $(sounds beside) sounds"
check "$(field beside sound 3) >= $rate * 3 - 88" || fail "beside: the beep ended the file"
check "$(field beside sound 4) > $loud + 200" || fail "beside: no beep over the file"

# A file that cannot be played sounds the default sound instead.
printf 'RIFF....WAVEnot really a sound' >"$work/broken.wav"
for name in missing broken empty; do
    case $name in
    missing) request="play:$work/none.wav" ;;
    broken) request="play:$work/broken.wav" ;;
    empty) request="play:" ;;
    esac
    run "$name" "$request" wait:900
    [ "$(sounds "$name")" -eq 1 ] || fail "$name: $(sounds "$name") sounds, not the default one"
    check "$(field "$name" sound 3) > $rate / 50" || fail "$name: no default sound"
done

# No request waits for the server: neither when it is missing, nor when it
# hangs (stopped), and the layer still ends at once.
slow() { check "$(sed -n 's/^slowest-us //p' "$work/$1.out") < 20000"; }
started=$(now)
PULSE_SERVER=unix:$work/nowhere "$driver" "play:$work/a.wav" beep stop "play:$work/none.wav" \
    wait:200 beep >"$work/noserver.out"
cat "$work/noserver.out"
slow noserver || fail "a request waited for a missing server"
kill -STOP "$server"
"$driver" "play:$work/a.wav" beep stop "play:$work/a.wav" >"$work/hung.out"
kill -CONT "$server"
cat "$work/hung.out"
slow hung || fail "a request waited for a hung server"
check "$(now) - $started < 5" || fail "the layer did not end promptly"
echo "PASS"
