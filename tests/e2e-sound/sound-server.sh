# Sourced by the sound tests: a PulseAudio server of the test's own with a
# null sink, and a recording of that sink's monitor.
#
#   start_sound_server        starts it; exports PULSE_SERVER and the folders
#   start_recording FILE      records the monitor (raw s16le stereo, $rate)
#   stop_recording            ends the recording, all of it written
#   recording_behind FROM TO  how far the recording fell behind the real time
#                             at its worst between FROM and TO
#
# Everything lives in $work (made here) and is removed, and every process
# started here ended, when the shell exits.

. "$(dirname "${BASH_SOURCE[0]}")/../support/processes.sh"

rate=44100
bytesPerSecond=$((rate * 4)) # s16le stereo

work=$(mktemp -d "${TMPDIR:-/tmp}/e2e-sound.XXXXXX")
pids=()
cleanup() {
    local status=$?
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        end_process 10 "$(ps -o args= -p "${pids[i]}" 2>/dev/null | cut -c1-60)" "${pids[i]}"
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
check() { awk "BEGIN { exit !($1) }"; }

start_sound_server() {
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
    server=$!
    pids+=($server)
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    pactl info >/dev/null 2>&1 || fail "the sound server did not start"

    # The monitor delivers nothing while the sink is idle: keep a silent
    # stream playing into it.
    pacat --playback --raw --format=s16le --rate=$rate --channels=2 --latency-msec=20 \
        /dev/zero &
    pids+=($!)
    sleep 0.3
}

# Sets $origin: the real time of the recording's first sample. At any moment
# what has arrived covers up to that moment minus some delay, so of several
# readings the earliest "now - recorded time" is the closest.
start_recording() {
    recording=$1
    parec --raw --format=s16le --rate=$rate --channels=2 --latency-msec=10 \
        -d signal.monitor >"$recording" &
    recorder=$!
    pids+=($recorder)
    for _ in $(seq 100); do
        [ -s "$recording" ] && break
        sleep 0.02
    done
    [ -s "$recording" ] || fail "the monitor delivers nothing"
    # What the recording holds at each moment, for $origin and for
    # recording_behind: one process that reads the clock and the size
    # together every 10 ms. (Two new processes each time, a `date` and a
    # `stat`, went through the system's process numbers in minutes, and a
    # `stat` started late beside busy loops made the recording seem to have
    # begun that much early: a sound then seemed to come before its play.)
    : >"$recording.sizes"
    python3 -c '
import os, sys, time
path = sys.argv[1]
while True:
    try:
        line = "%.6f %d" % (time.time(), os.stat(path).st_size)
    except OSError:
        break
    print(line, flush=True)
    time.sleep(0.01)
' "$recording" >"$recording.sizes" 2>/dev/null &
    sampler=$!
    pids+=($sampler)
    local lines=0
    for _ in $(seq 500); do
        lines=$(wc -l <"$recording.sizes")
        [ "$lines" -ge 25 ] && break
        sleep 0.02
    done
    [ "$lines" -ge 25 ] || fail "the recording's sampler wrote $lines readings in 10 s, not 25"
    origin=$(awk -v bps=$bytesPerSecond 'NR <= 25 && NF == 2 {
            o = $1 - $2 / bps; if (!seen || o < best) { best = o; seen = 1 } }
        END { printf "%.6f", best }' "$recording.sizes")
}

# recording_behind FROM TO: seconds (0 or more) by which, at its worst
# between the real times FROM and TO, the recording held less than the time
# since $origin. A sink starved of the CPU falls behind and then catches up
# by rendering in a burst; a sound that joins during the burst lands at the
# sink's late position, earlier in the recording than it was played, by as
# much as the sink was behind.
recording_behind() {
    awk -v from="$1" -v to="$2" -v origin="$origin" -v bps=$bytesPerSecond '
        NF == 2 && $1 >= from && $1 <= to { b = $1 - origin - $2 / bps; if (b > worst) worst = b }
        END { printf "%.6f", worst + 0 }' "$recording.sizes"
}

stop_recording() {
    kill -INT "$recorder"
    wait_for 10 "the recording" "$recorder" || true
    end_process 10 "the recording's sampler" "$sampler" || true
}

# make_tone FILE HZ SECONDS: a mono WAV fixture, and FILE.raw beside it.
make_tone() {
    sox -n -r $rate -c 1 -b 16 "$1" synth "$3" sine "$2" vol 0.5
    sox "$1" -t raw "$1.raw"
}
