#!/usr/bin/env bash
# hourly-signal.sh ZANTOR SOUND_TRACE MODE
#
# The real clock sounds its hourly signal through a sound server of our own.
# Starts PulseAudio with a null sink (own runtime folder, HOME and socket),
# writes a store with SoundMode MODE (2: a WAV fixture made here, 1: the
# beep), starts ZANTOR under libfaketime two seconds before a full hour and
# records the sink's monitor while a silent stream keeps the sink running.
# Then checks that one sound arrived, after the full hour, and for MODE 2
# that it is the whole fixture. Needs a display (DISPLAY set by the caller).
set -euo pipefail
zantor=$1
trace=$2
mode=$3

rate=44100
bytesPerSecond=$((rate * 4)) # s16le stereo

work=$(mktemp -d "${TMPDIR:-/tmp}/e2e-sound.XXXXXX")
pids=()
cleanup() {
    local status=$?
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ] && [ -f "$work/pulse.log" ]; then
        echo "--- sound server log" >&2
        tail -n 30 "$work/pulse.log" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# --- a sound server of our own ---------------------------------------------
export HOME=$work/home
export XDG_RUNTIME_DIR=$work/runtime
export XDG_CONFIG_HOME=$work/config
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
unset PULSE_SINK PULSE_SOURCE PULSE_COOKIE
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$PULSE_RUNTIME_PATH"
chmod 700 "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH"

# No rewinds: a stream that joins must not rewrite what the monitor has
# already delivered.
cat >"$work/server.pa" <<PA
load-module module-null-sink sink_name=signal rate=$rate channels=2 norewinds=1
set-default-sink signal
load-module module-native-protocol-unix socket=$PULSE_RUNTIME_PATH/native auth-anonymous=1
PA
pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no -n -F "$work/server.pa" --log-target="file:$work/pulse.log" \
    >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
done
pactl info >/dev/null 2>&1 || fail "the sound server did not start"

# --- the store ---------------------------------------------------------------
fixture=$work/fixture.wav
sox -n -r $rate -c 1 -b 16 "$fixture" synth 0.6 sine 660 vol 0.5
sox "$fixture" -t raw "$work/fixture.raw"
{
    echo "[Zantor]"
    echo "SoundMode=$mode"
    [ "$mode" = 2 ] && echo "WaveFile=$fixture"
} >"$XDG_CONFIG_HOME/Hoskel.conf"

# --- record the monitor --------------------------------------------------------
# The monitor delivers nothing while the sink is idle: keep a silent stream
# playing into it.
pacat --playback --raw --format=s16le --rate=$rate --channels=2 --latency-msec=20 \
    /dev/zero &
pids+=($!)
sleep 0.3
parec --raw --format=s16le --rate=$rate --channels=2 --latency-msec=10 \
    -d signal.monitor >"$work/recording.raw" &
recorder=$!
pids+=($recorder)

# The real time of the recording's first sample: at any moment, what has
# arrived covers up to that moment minus some delay, so of several readings
# the earliest "now - recorded time" is the closest.
for _ in $(seq 100); do
    [ -s "$work/recording.raw" ] && break
    sleep 0.02
done
[ -s "$work/recording.raw" ] || fail "the monitor delivers nothing"
origin=
for _ in $(seq 25); do
    t=$(now)
    size=$(stat -c %s "$work/recording.raw")
    o=$(calc "$t - $size / $bytesPerSecond")
    if [ -z "$origin" ] || awk "BEGIN { exit !($o < $origin) }"; then
        origin=$o
    fi
    sleep 0.01
done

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
LD_PRELOAD=$faketimeLib FAKETIME="+$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$zantor" >"$work/zantor.log" 2>&1 &
clock=$!
pids+=($clock)

# Two seconds to the hour, the sound (0.6 s), and room for a late one.
sleep 4.5
kill -0 $clock 2>/dev/null || { cat "$work/zantor.log" >&2; fail "the clock ended early"; }
kill -INT $recorder
wait $recorder 2>/dev/null || true

# --- what arrived -------------------------------------------------------------
"$trace" "$work/recording.raw" $rate "$work/fixture.raw" >"$work/trace.txt"
cat "$work/trace.txt"
sounds=$(grep -c '^sound ' "$work/trace.txt" || true)
[ "$sounds" -eq 1 ] || fail "expected one sound, heard $sounds"
read -r _ first length < <(grep '^sound ' "$work/trace.txt")
delay=$(calc "$origin + $first / $rate - $fullHour")
echo "delay from the full hour to the first sound sample: $(calc "$delay * 1000") ms"
# The first sample may seem up to the recorder's own delay early.
awk "BEGIN { exit !($delay > -0.03) }" || fail "the sound came before the full hour"
awk "BEGIN { exit !($delay < 1.0) }" || fail "the sound came more than a second late"

if [ "$mode" = 2 ]; then
    read -r _ correlation expected < <(grep '^match ' "$work/trace.txt")
    # Whole: as long as the fixture to within 2 ms, and the same signal.
    awk "BEGIN { d = $length - $expected; exit !(d <= $rate / 500 && d >= -$rate / 500) }" ||
        fail "heard $length samples of the fixture's $expected"
    awk "BEGIN { exit !($correlation > 0.99) }" ||
        fail "what arrived is not the fixture (correlation $correlation)"
else
    # The beep: a short sound of its own, whichever the desktop has.
    awk "BEGIN { exit !($length > $rate / 50) }" || fail "the beep was only $length samples"
fi
echo "PASS"
