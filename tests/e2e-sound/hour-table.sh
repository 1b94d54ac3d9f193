#!/usr/bin/env bash
# hour-table.sh ZANTOR SOUND_TRACE WINDOW_WATCH CASE
#
# The real clock's hourly signal as the wall clock moves: time zones, summer
# time, clock steps and a stopped clock. The clock runs minimized under
# libfaketime (a window manager on the caller's display), with its sound
# going to a null sink of our own that is recorded; WINDOW_WATCH logs its
# caption. The fake time is read from a file on every call, so the test
# jumps straight to the moments that matter instead of living through the
# hours between them. Each sound heard is matched with the caption shown
# at that moment: the list of those captions must be CASE's.
set -euo pipefail
zantor=$1
trace=$2
watch=$3
case_name=$4

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=sound-server.sh
. "$here/sound-server.sh"

# --- the cases ----------------------------------------------------------------
# Each is a time zone, the steps below, and the captions the sounds came at.
#   jump UTC      the fake clock reads UTC at the next whole second ("mark")
#   until S       wait until S seconds after the mark
#   step N        the fake clock moves on by N seconds at once (-0.3: back)
#   stop S        the clock is stopped (SIGSTOP) for S seconds
# A case with "start" set instead starts the clock at that moment (UTC, the
# fake clock standing still until its window shows) with the recording
# already running, and counts the sounds: one for each entry of expected.
start=
# How long after a sound the caption it belongs to is expected to show. A
# step within a second shows in the minimized caption at its next 300 ms
# turn, up to 0.3 s after the sound.
lag=0.05
case $case_name in
hour-crossed)
    tz=UTC
    steps=("jump 2024-01-15 14:59:58" "until 3.5")
    expected=("01-15-2024 15:00:00") ;;
step-back-1s) # 15:00:00, 14:59:59, 15:00:00 again: one sound
    tz=UTC
    steps=("jump 2024-01-15 14:59:58" "until 2.4" "step -1" "until 4.5")
    expected=("01-15-2024 15:00:00") ;;
step-back-0.3s) # within second 00 and back into it: one sound
    tz=UTC
    steps=("jump 2024-01-15 14:59:58" "until 2.2" "step -0.3" "until 4")
    expected=("01-15-2024 15:00:00") ;;
stopped-after-signal) # 5 s stopped right after a sound: the next hour still sounds
    tz=UTC
    steps=("jump 2024-01-15 14:59:58" "until 2.5" "stop 5" "until 8.5"
           "jump 2024-01-15 15:59:58" "until 3.5")
    expected=("01-15-2024 15:00:00" "01-15-2024 16:00:00") ;;
step-back-5s) # 15:00:00 shown again after 15:00:01: sounds again
    tz=UTC
    steps=("jump 2024-01-15 14:59:58" "until 4.3" "step -5" "until 8")
    expected=("01-15-2024 15:00:00" "01-15-2024 15:00:00") ;;
set-back-an-hour) # back to 14:00:03 after the hour, then on to 15:00 again
    tz=UTC
    steps=("jump 2024-01-15 14:59:58" "until 5" "step -3600" "until 6"
           "jump 2024-01-15 14:59:58" "until 3.5")
    expected=("01-15-2024 15:00:00" "01-15-2024 15:00:00") ;;
jump-into-next-hour) # +1 h at 15:00:00.4 lands in 16:00:00: a new hour on screen
    tz=UTC
    steps=("jump 2024-01-15 14:59:58" "until 2.4" "step 3600" "until 4.5")
    lag=0.15
    expected=("01-15-2024 15:00:00" "01-15-2024 16:00:00") ;;
started-in-second-00)
    tz=UTC
    start="2024-01-15 15:00:00"
    expected=(start) ;;
started-in-second-01)
    tz=UTC
    start="2024-01-15 15:00:01"
    expected=() ;;
kolkata) # +5:30: UTC's full hour is half past; only the clock's own sounds
    tz=Asia/Kolkata
    steps=("jump 2024-01-15 04:59:58" "until 3.5" "jump 2024-01-15 05:29:58" "until 3.5")
    expected=("01-15-2024 11:00:00") ;;
spring-forward) # 01:59:59 is followed by 03:00:00: one sound
    tz=Europe/Berlin
    steps=("jump 2024-03-31 00:59:58" "until 3.5")
    expected=("03-31-2024 03:00:00") ;;
fall-back) # 02:00:00 comes twice: two sounds
    tz=Europe/Berlin
    steps=("jump 2024-10-26 23:59:58" "until 3.5" "jump 2024-10-27 00:59:58" "until 3.5")
    expected=("10-27-2024 02:00:00" "10-27-2024 02:00:00") ;;
step-after-signal) # +2 s right after a sound: the next hour still sounds
    tz=Europe/Berlin
    steps=("jump 2024-01-15 13:59:58" "until 2.5" "step 2" "until 4"
           "jump 2024-01-15 14:59:58" "until 3.5")
    expected=("01-15-2024 15:00:00" "01-15-2024 16:00:00") ;;
stopped-across-the-hour) # no tick in second 00: no sound, none late; the next hour sounds
    tz=Europe/Berlin
    steps=("jump 2024-01-15 16:59:58" "until 1.5" "stop 2" "until 5"
           "jump 2024-01-15 17:59:58" "until 3.5")
    expected=("01-15-2024 19:00:00") ;;
*) fail "no case $case_name" ;;
esac

start_sound_server
fixture=$work/fixture.wav
make_tone "$fixture" 660 0.3
printf '[Zantor]\nSoundMode=2\nWaveFile=%s\n' "$fixture" >"$XDG_CONFIG_HOME/Hoskel.conf"

# --- the fake clock -------------------------------------------------------------
# Fake time = real time + a whole number of seconds, so that the fake
# seconds begin where the real ones do.
fakeFile=$work/faketime
offset=0
setOffset() {
    if check "$1 < 0"; then echo "$1"; else echo "+$1"; fi >"$fakeFile.new"
    mv "$fakeFile.new" "$fakeFile"
}
sleepUntil() { # real time
    local left
    left=$(calc "$1 - $(now)")
    if check "$left > 0"; then sleep "$left"; fi
}
run_step() {
    read -r what arg <<<"$1"
    case $what in
    jump)
        mark=$(($(date +%s) + 1))
        offset=$(($(date -u -d "$arg" +%s) - mark))
        setOffset "$offset" ;;
    until) sleepUntil "$(calc "$mark + $arg")" ;;
    step)
        offset=$(calc "$offset + $arg")
        setOffset "$offset" ;;
    stop)
        kill -STOP "$clock"
        sleep "$arg"
        kill -CONT "$clock" ;;
    esac
}

faketimeLib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n1)
[ -n "$faketimeLib" ] || fail "libfaketime is not installed"
# A sanitizer build needs its runtime first in the list of preloads.
preload=$faketimeLib
asan=$(ldd "$zantor" | awk '/libasan/ { print $3 }')
[ -n "$asan" ] && preload="$asan:$preload"
start_clock() {
    TZ=$tz LD_PRELOAD=$preload FAKETIME_TIMESTAMP_FILE=$fakeFile FAKETIME_NO_CACHE=1 \
        FAKETIME_DONT_FAKE_MONOTONIC=1 "$zantor" >"$work/zantor.log" 2>&1 &
    clock=$!
    pids+=($clock)
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ｖｅｌｍｏｒａ$' | head -n1) ||
        { cat "$work/zantor.log" >&2; fail "the clock's window did not appear"; }
}

# --- a clock started at a given moment -----------------------------------------
# The fake clock stands at that moment while the program starts, however
# long that takes, and goes on from half a second later once its window
# shows.
if [ -n "$start" ]; then
    echo "$start" >"$fakeFile"
    start_recording "$work/recording.raw"
    start_clock
    setOffset "$(calc "$(date -u -d "$start" +%s) + 0.5 - $(now)")"
    sleep 2.5
    kill -0 "$clock" 2>/dev/null || { cat "$work/zantor.log" >&2; fail "the clock ended early"; }
    stop_recording
    "$trace" "$work/recording.raw" $rate >"$work/trace.txt"
    cat "$work/trace.txt"
    sounds=$(grep -c '^sound ' "$work/trace.txt" || true)
    [ "$sounds" -eq ${#expected[@]} ] ||
        fail "expected ${#expected[@]} sounds from a clock started at $start, heard $sounds"
    echo "PASS"
    exit 0
fi

# --- the clock, minimized, its caption watched ---------------------------------------
# It starts ten minutes before the first step, where nothing sounds.
run_step "${steps[0]}"
setOffset $((offset - 600))
# Once the window manager has mapped it: a request to minimize a window it
# is still taking in may be dropped, so the request is sent again each
# second until the caption shows.
start_clock
"$watch" "$window" >"$work/captions.txt" &
pids+=($!)
for try in $(seq 100); do
    [ $((try % 20)) = 1 ] && xdotool windowminimize "$window"
    grep -q '^title [0-9.]* [0-9][0-9]-' "$work/captions.txt" && break
    sleep 0.05
done
grep -q '^title [0-9.]* [0-9][0-9]-' "$work/captions.txt" || fail "the minimized caption never showed"

start_recording "$work/recording.raw"
for s in "${steps[@]}"; do
    run_step "$s"
done
kill -0 "$clock" 2>/dev/null || { cat "$work/zantor.log" >&2; fail "the clock ended early"; }
stop_recording

# --- the sounds, and the caption shown at each ------------------------------------------
"$trace" "$work/recording.raw" $rate >"$work/trace.txt"
# A sound and the caption of the moment it belongs to come together, but
# each is seen with an error of its own: the sink renders ahead of the
# clock, and a busy machine delays the caption's watcher. So a sound is
# matched with the caption change nearest to the moment lag after it, not
# with the caption of the instant it was recorded. Captions that differ are
# at least 0.3 s apart here, more than either error.
heard=()
while read -r _ first _; do
    at=$(calc "$origin + $first / $rate + $lag")
    match=$(awk -v at="$at" '
        $1 == "title" {
            d = $2 - at; if (d < 0) d = -d
            if (best == "" || d < best) { best = d; t = $2; $1 = ""; $2 = ""; shown = substr($0, 3) }
        }
        END { printf "%+.3f %s\n", t - at, shown }' "$work/captions.txt")
    echo "sound at $at: nearest caption change ${match%% *} s from it"
    heard+=("${match#* }")
done < <(grep '^sound ' "$work/trace.txt")

printf 'expected: %s\n' "${expected[@]}"
printf 'heard at: %s\n' "${heard[@]}"
[ "${heard[*]}" = "${expected[*]}" ] || {
    cat "$work/trace.txt" "$work/captions.txt" >&2
    fail "the sounds came at other times than expected (case $case_name)"
}
echo "PASS"
