#!/usr/bin/env bash
# hourly-signal.sh ZANTOR SOUND_TRACE MODE
#
# The real clock sounds its hourly signal through a sound server of our own.
# Starts PulseAudio with a null sink (own runtime folder, HOME and socket),
# writes a store with SoundMode MODE (2: a 24-bit WAV fixture made here, 1: the
# beep), starts ZANTOR under libfaketime two seconds before a full hour and
# records the sink's monitor while a silent stream keeps the sink running.
# Then checks that one sound arrived, after the full hour, and for MODE 2
# that it is the whole fixture. Needs a display (DISPLAY set by the caller).
set -euo pipefail
zantor=$1
trace=$2
mode=$3

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=sound-server.sh
. "$here/sound-server.sh"
start_sound_server

# --- the store ---------------------------------------------------------------
fixture=$work/fixture.wav
make_tone "$fixture" 660 0.6
# The signal plays a 24-bit copy of the tone: what a recorder makes today.
sox "$fixture" -b 24 -e signed-integer "$work/fixture24.wav"
{
    echo "[Zantor]"
    echo "SoundMode=$mode"
    [ "$mode" = 2 ] && echo "WaveFile=$work/fixture24.wav"
} >"$XDG_CONFIG_HOME/Hoskel.conf"

start_recording "$work/recording.raw"

# --- the clock, two seconds before a full hour ----------------------------------
# Fake time = real time + offset; the offset is chosen so that the clock
# starts at hh:59:58 of the current hour, so the full hour falls two seconds
# from now in real time.
start=$(now)
hourStart=$(( $(date +%s) / 3600 * 3600 ))
offset=$(calc "$hourStart + 3600 - 2 - $start")
fullHour=$(calc "$start + 2")
faketimeLib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n1)
[ -n "$faketimeLib" ] || fail "libfaketime is not installed"
# A sanitizer build needs its runtime first in the list of preloads.
preload=$faketimeLib
asan=$(ldd "$zantor" | awk '/libasan/ { print $3 }')
[ -n "$asan" ] && preload="$asan:$preload"
LD_PRELOAD=$preload FAKETIME="+$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$zantor" >"$work/zantor.log" 2>&1 &
clock=$!
pids+=($clock)

# Two seconds to the hour, the sound (0.6 s), and room for a late one.
sleep 4.5
kill -0 $clock 2>/dev/null || { cat "$work/zantor.log" >&2; fail "the clock ended early"; }
stop_recording

# --- what arrived -------------------------------------------------------------
"$trace" "$work/recording.raw" $rate "$fixture.raw" >"$work/trace.txt"
cat "$work/trace.txt"
sounds=$(grep -c '^sound ' "$work/trace.txt" || true)
[ "$sounds" -eq 1 ] || fail "expected one sound, heard $sounds"
read -r _ first length _ < <(grep '^sound ' "$work/trace.txt")
heard=$(calc "$origin + $first / $rate")
delay=$(calc "$heard - $fullHour")
behind=$(recording_behind "$(calc "$heard - 0.2")" "$(calc "$heard + 0.5")")
echo "delay from the full hour to the first sound sample: $(calc "$delay * 1000") ms" \
    "(the recording up to $(calc "$behind * 1000") ms behind around it)"
# The first sample may seem early by the recorder's own error, some tens of
# milliseconds, and by as much as the recording was behind when it came.
check "$delay + $behind > -0.1" || fail "the sound came before the full hour"
check "$delay < 1.0" || fail "the sound came more than a second late"

if [ "$mode" = 2 ]; then
    read -r _ correlation expected < <(grep '^match ' "$work/trace.txt")
    # Whole: as long as the fixture to within 2 ms, and the same signal.
    check "$length - $expected <= $rate / 500 && $expected - $length <= $rate / 500" ||
        fail "heard $length samples of the fixture's $expected"
    check "$correlation > 0.99" ||
        fail "what arrived is not the fixture (correlation $correlation)"
else
    # The beep: a short sound of its own, whichever the desktop has.
    check "$length > $rate / 50" || fail "the beep was only $length samples"
fi
echo "PASS"
