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
    local status=0
    timeout 60 "$driver" "$@" wait:300 >"$work/$name.out" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/$name.out"; fail "$name: the driver ended with status $status (124: still running after 60 s)"; }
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

# A stop however soon after the play: nothing sounds on past the stop,
# neither the file nor, for a file that cannot be played, the default
# sound standing in for it (at most 0.15 s more, the server's buffer).
for after in 0 1 5 20 60 300; do
    for file in a none; do
        name=race-$file-$after
        run "$name" "play:$work/$file.wav" "wait:$after" stop wait:900
        [ "$(sounds "$name")" -le 1 ] || fail "$name: $(sounds "$name") sounds"
        [ "$(sounds "$name")" -eq 0 ] ||
            check "$(field "$name" sound 3) < $rate * ($(since "$name" "play:$work/$file.wav" stop) + 0.15)" ||
            fail "$name: a stop $after ms after the play did not end the sound"
    done
done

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

# A prepared file is silent until it is played, then starts at once and
# whole; dropped, or replaced by another, it is never heard. A prepared file
# that cannot be played sounds its default sound only when played.
heardAt() { calc "$origin + $(field "$1" sound 2) / $rate"; } # NAME: the first sample
startAfter() { # NAME: seconds from the last play request to the first sample
    local at
    at=$(grep '^at play:' "$work/$1.out" | tail -n1 | cut -d' ' -f3)
    calc "$(heardAt "$1") - $at"
}
behindAround() { # NAME: how far the recording was behind when the sound came
    local heard
    heard=$(heardAt "$1")
    recording_behind "$(calc "$heard - 0.2")" "$(calc "$heard + 0.5")"
}
run prepared "prepare:$work/a.wav" wait:800 "play:$work/a.wav" wait:900
[ "$(sounds prepared)" -eq 1 ] || fail "prepared: $(sounds prepared) sounds"
lag=$(startAfter prepared)
behind=$(behindAround prepared)
echo "prepared: first sample $(calc "$lag * 1000") ms after the play" \
    "(the recording up to $(calc "$behind * 1000") ms behind)"
# The recording's clock is known to some tens of milliseconds, and a sound
# seems early by as much as the recording was behind when it came; a held
# stream that leaked would sound at the prepare, 0.8 s before the play.
check "$lag + $behind > -0.1" || fail "prepared: heard before it was played"
check "$lag < 0.2" || fail "prepared: started $lag s after the play"
check "$(field prepared sound 3) - $single <= 88 && $single - $(field prepared sound 3) <= 88" ||
    fail "prepared: $(field prepared sound 3) of $single samples"
check "$(field prepared match 2) > 0.99" || fail "prepared: not the file"
run dropped "prepare:$work/a.wav" wait:800 drop wait:500
[ "$(sounds dropped)" -eq 0 ] || fail "dropped: a prepared file was heard"
run prepared-other "prepare:$work/b.wav" wait:500 "play:$work/a.wav" wait:900
[ "$(sounds prepared-other)" -eq 1 ] || fail "prepared-other: $(sounds prepared-other) sounds"
check "$(field prepared-other match 2) > 0.99" || fail "prepared-other: not the file played"
run prepared-missing "prepare:$work/none.wav" wait:800 drop wait:500
[ "$(sounds prepared-missing)" -eq 0 ] || fail "prepared-missing: the default sound came unasked"
run played-missing "prepare:$work/none.wav" wait:800 "play:$work/none.wav" wait:900
[ "$(sounds played-missing)" -eq 1 ] || fail "played-missing: no default sound"
check "$(startAfter played-missing) + $(behindAround played-missing) > -0.1" ||
    fail "played-missing: heard before it was played"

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

# The sound server lists the running program by its name, the player's
# connection and the bell's alike.
"$driver" "play:$work/a.wav" beep wait:2000 >"$work/named.out" &
named=$!
clients=0
for _ in $(seq 100); do
    clients=$(pactl list clients | grep -c 'application.name = "layer-driver"' || true)
    [ "$clients" -ge 2 ] && break
    sleep 0.02
done
pactl list clients >"$work/named.txt"
status=0
wait_for 60 "the driver playing a.wav with the bell" "$named" || status=$?
[ "$status" -eq 0 ] || { cat "$work/named.out"; fail "named: the driver ended with status $status (124: still running after 60 s)"; }
[ "$clients" -ge 2 ] || fail "within 2 s the server did not list the player and the bell" \
    "as layer-driver: $(grep 'application.name' "$work/named.txt" | tr -s '\t' ' ')"
echo "named: $clients connections as layer-driver"

# No request waits for the server: neither when it is missing, nor when it
# hangs (stopped), and the layer still ends at once.
slow() { check "$(sed -n 's/^slowest-us //p' "$work/$1.out") < 20000"; }
started=$(now)
# ALSA's default device is a sound card that is not there, as on a machine
# without one.
printf 'pcm.!default {\n    type hw\n    card 31\n}\n' >"$work/nocard.conf"
status=0
PULSE_SERVER=unix:$work/nowhere ALSA_CONFIG_PATH=$work/nocard.conf \
    timeout 60 "$driver" "play:$work/a.wav" beep stop "play:$work/none.wav" \
    wait:200 beep "play:$work/a.wav" wait:200 >"$work/noserver.out" 2>"$work/noserver.err" \
    || status=$?
cat "$work/noserver.out" "$work/noserver.err"
[ "$status" -eq 0 ] || fail "noserver: the driver ended with status $status (124: still running after 60 s)"
slow noserver || fail "a request waited for a missing server"
# Nothing can sound: one line says so, however many sounds were asked for,
# and ALSA's own lines stay out of the user's terminal.
[ "$(grep -c 'no sound output could be opened' "$work/noserver.err")" -eq 1 ] \
    || fail "no sound output: not told once"
[ "$(wc -l <"$work/noserver.err")" -eq 1 ] || fail "no sound output: more than the one line"
kill -STOP "$server"
status=0
timeout 60 "$driver" "play:$work/a.wav" beep stop "play:$work/a.wav" >"$work/hung.out" || status=$?
kill -CONT "$server"
cat "$work/hung.out"
[ "$status" -eq 0 ] || fail "hung: the driver ended with status $status (124: still running after 60 s)"
slow hung || fail "a request waited for a hung server"
check "$(now) - $started < 5" || fail "the layer did not end promptly"
echo "PASS"
