#!/usr/bin/env bash
# sound-files.sh SOUND_TRACE DRIVER HANG_OPEN_LIBRARY
#
# Which files the sound layer plays, against a real sound server of the
# test's own: every kind of WAV people make plays itself, a file that cannot
# be played sounds the default sound, and nothing that hangs or is not a file
# keeps later sounds from playing.
set -euo pipefail
trace=$1
driver=$2
hangOpen=$3

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=sound-server.sh
. "$here/sound-server.sh"
start_sound_server
export CANBERRA_DRIVER=pulse
# Where no sound server answers, the layer falls back to ALSA's default
# device: here a file, never a device of the machine.
cat >"$work/asound.conf" <<ALSA
</usr/share/alsa/alsa.conf>
pcm.!default { type file slave.pcm "null" file "$work/alsa.raw" format "raw" }
ALSA
export ALSA_CONFIG_PATH=$work/asound.conf

tone=0.4
# fixture NAME RATE CHANNELS SOX_ENCODING...: a 0.4 s tone, and NAME.ref
# beside it: its first channel as the recording would hold it.
fixture() {
    local name=$1 frequency=$2 channels=$3
    shift 3
    sox -n -r "$frequency" -c "$channels" "$@" "$work/$name.wav" synth $tone sine 660 vol 0.5
    reference "$name"
}
reference() {
    sox "$work/$1.wav" -r $rate -c 1 -b 16 -e signed-integer -t raw "$work/$1.ref" remix 1 2>/dev/null
}

# run NAME REFERENCE REQUEST...: records what the requests sound into
# $work/NAME.txt (the sounds, and their match against REFERENCE).
run() {
    local name=$1 reference=$2
    shift 2
    start_recording "$work/$name.raw"
    local status=0
    timeout 60 "$driver" "$@" wait:300 >"$work/$name.out" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/$name.out"; fail "$name: the driver ended with status $status (124: still running after 60 s)"; }
    sleep 0.3
    stop_recording
    "$trace" "$work/$name.raw" $rate "$reference" >"$work/$name.txt"
    echo "== $name: $*"
    cat "$work/$name.out" "$work/$name.txt"
}
sounds() { grep -c '^sound ' "$work/$1.txt" || true; }
# nth NAME N FIELD: field FIELD of the Nth sound.
nth() { grep '^sound ' "$work/$1.txt" | sed -n "$2p" | cut -d' ' -f"$3"; }
match() { grep '^match ' "$work/$1.txt" | cut -d' ' -f2; }

# The file itself: one sound, as long as the tone (within 20 ms), the tone.
played_itself() {
    local name=$1 seconds=${2:-$tone}
    [ "$(sounds "$name")" -eq 1 ] || fail "$name: $(sounds "$name") sounds"
    check "$(nth "$name" 1 3) > $rate * ($seconds - 0.02) && $(nth "$name" 1 3) < $rate * ($seconds + 0.02)" ||
        fail "$name: $(nth "$name" 1 3) samples, not the file's $seconds s"
    check "$(match "$name") > 0.9" || fail "$name: not the file (match $(match "$name"))"
}
# The default sound: one short sound that is not the file.
played_default() {
    local name=$1
    [ "$(sounds "$name")" -eq 1 ] || fail "$name: $(sounds "$name") sounds, not the default one"
    check "$(nth "$name" 1 3) > $rate / 50" || fail "$name: no default sound"
    check "$(match "$name") < 0.5" || fail "$name: the file, not the default sound"
}

# --- every kind of WAV ---------------------------------------------------------
cases=(
    # name          rate  channels  encoding
    "pcm8           8000  1 -b 8 -e unsigned-integer"
    "pcm16          44100 2 -b 16 -e signed-integer"
    "pcm24          48000 2 -b 24 -e signed-integer"
    "pcm32          96000 1 -b 32 -e signed-integer"
    "float32        44100 2 -b 32 -e floating-point"
    "float64        22050 1 -b 64 -e floating-point"
    "quad16         48000 4 -b 16 -e signed-integer"
    "ulaw           8000  1 -e u-law"
    "alaw           8000  2 -e a-law"
    "imaadpcm       22050 1 -e ima-adpcm"
    "msadpcm        11025 2 -e ms-adpcm"
)
for line in "${cases[@]}"; do
    # shellcheck disable=SC2086
    fixture $line
    name=${line%% *}
    run "$name" "$work/$name.ref" "play:$work/$name.wav" wait:700
    played_itself "$name"
done

# --- files that are not quite right -------------------------------------------
# A file cut short plays what it holds; an empty data chunk is a file of no
# length and sounds nothing.
head -c $((44 + 44100 * 4 / 5)) "$work/pcm16.wav" >"$work/truncated.wav"
reference truncated
run truncated "$work/truncated.ref" "play:$work/truncated.wav" wait:700
played_itself truncated 0.2
sox -n -r 44100 -c 2 -b 16 "$work/empty.wav" trim 0 0
run empty "$work/pcm16.ref" "play:$work/empty.wav" wait:500
[ "$(sounds empty)" -eq 0 ] || fail "empty: $(sounds empty) sounds"

printf 'RIFF\044\0\0\0WAVEfmt \020\0\0\0\001\0\002\0' >"$work/bogus.wav"
head -c 64 /dev/urandom >>"$work/bogus.wav"
mkdir "$work/folder.wav"
for name in bogus missing folder; do
    case $name in
    bogus) path=$work/bogus.wav ;;
    missing) path=$work/none.wav ;;
    folder) path=$work/folder.wav ;;
    esac
    run "$name" "$work/pcm16.ref" "play:$path" wait:700
    played_default "$name"
done

# --- the end of a file, told to the caller -------------------------------------
# A file that plays ends "played" once its samples are out, not before; one
# that cannot be played ends "failed"; a file another play replaced tells
# nothing, only the one that replaced it does.
run ends "$work/pcm16.ref" "play:$work/pcm16.wav" ended:5000 "play:$work/bogus.wav" ended:5000 \
    "play:$work/pcm16.wav" "play:$work/pcm8.wav" ended:5000
mapfile -t ends < <(sed -n 's/^ended //p' "$work/ends.out")
echo "ends: ${ends[*]}"
[ "${#ends[@]}" -eq 3 ] || fail "ends: ${#ends[@]} ends told, not 3"
[ "${ends[0]%% *}" = played ] || fail "ends: the tone ended '${ends[0]}', not played"
check "${ends[0]#* } >= $tone" || fail "ends: the tone was told over after ${ends[0]#* } s, before its $tone s"
[ "${ends[1]%% *}" = failed ] || fail "ends: the bogus file ended '${ends[1]}', not failed"
[ "${ends[2]%% *}" = played ] || fail "ends: the file that replaced another ended '${ends[2]}'"

# --- a FIFO, and an open that hangs ---------------------------------------------
# The FIFO is not a file: the default sound at once. Right after it the beep
# sounds and a stop ends a file: the default sound, the beep, a short tone.
# The file is long enough that the stop, late on a busy machine, still comes
# while it plays; it must end the file within 0.25 s of the stop.
mkfifo "$work/fifo.wav"
sox -n -r 44100 -c 2 -b 16 "$work/three-seconds.wav" synth 3 sine 440 vol 0.5
run fifo "$work/pcm16.ref" "play:$work/fifo.wav" wait:500 beep wait:500 \
    "play:$work/three-seconds.wav" wait:150 stop wait:400
[ "$(sounds fifo)" -eq 3 ] || fail "fifo: $(sounds fifo) sounds, not the default, the beep, the file"
# The second sound began after the beep was asked for: the first is the
# default sound, however late the unreadable file let it come.
beepAt=$(grep -F "at beep " "$work/fifo.out" | cut -d' ' -f3)
secondAt=$(calc "$origin + $(nth fifo 2 2) / $rate")
behind=$(recording_behind "$(calc "$secondAt - 0.2")" "$(calc "$secondAt + 0.5")")
check "$secondAt + $behind > $beepAt - 0.1" ||
    fail "fifo: no beep after the default sound (the second sound $(calc "($beepAt - $secondAt) * 1000") ms before the beep was asked for)"
played=$(grep -F "at play:$work/three-seconds.wav " "$work/fifo.out" | cut -d' ' -f3)
stopped=$(grep -F "at stop " "$work/fifo.out" | cut -d' ' -f3)
check "$(nth fifo 3 3) < $rate * ($stopped - $played + 0.25)" || fail "fifo: stop did not end the file"

# An open that never returns: a new play sounds, a stop and the beep work,
# and the layer still ends at once.
: >"$work/hang-open.wav"
# A sanitizer build needs its runtime first in the list of preloads.
preload=$hangOpen
asan=$(ldd "$driver" | awk '/libasan/ { print $3 }')
[ -n "$asan" ] && preload="$asan:$preload"
LD_PRELOAD=$preload run hung "$work/pcm16.ref" "play:$work/hang-open.wav" wait:100 \
    "play:$work/pcm16.wav" wait:700 "play:$work/hang-open.wav" wait:100 beep wait:400
[ "$(sounds hung)" -eq 2 ] || fail "hung: $(sounds hung) sounds, not the file and the beep"
check "$(nth hung 1 3) > $rate * 0.38" || fail "hung: the file after a hung open did not play whole"
check "$(match hung) > 0.9" || fail "hung: the first sound is not the file"
# The file sounds at once, the hung open before it notwithstanding (the
# bound is loose for a busy machine; bench/sound.sh shows real latencies).
played=$(grep "^at play:$work/pcm16.wav" "$work/hung.out" | cut -d' ' -f3)
delay=$(calc "$origin + $(nth hung 1 2) / $rate - $played")
echo "hung: the file sounded $(calc "$delay * 1000") ms after its request"
check "$delay < 0.5" || fail "hung: the file came $delay s after its request"

# --- two hours, streamed --------------------------------------------------------
# A sparse 16-bit stereo WAV of two hours: tones at 0 s and at 1 s, silence
# around them. It plays from its start, keeps playing, and the layer's
# memory stays that of a short file.
long=$work/long.wav
dataBytes=$((7200 * bytesPerSecond))
le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/'; }
{
    printf 'RIFF'; printf "$(le32 $((36 + dataBytes)))"; printf 'WAVEfmt '
    printf '\x10\0\0\0\x01\0\x02\0'; printf "$(le32 $rate)"; printf "$(le32 $bytesPerSecond)"
    printf '\x04\0\x10\0data'; printf "$(le32 $dataBytes)"
} >"$long"
sox "$work/pcm16.wav" -t raw "$work/pcm16.pcm" trim 0 0.3
dd if="$work/pcm16.pcm" of="$long" bs=1 seek=44 conv=notrunc status=none
dd if="$work/pcm16.pcm" of="$long" bs=1 seek=$((44 + bytesPerSecond)) conv=notrunc status=none
truncate -s $((44 + dataBytes)) "$long"
run long "$work/pcm16.ref" "play:$long" wait:1600 stop
[ "$(sounds long)" -eq 2 ] || fail "long: $(sounds long) sounds, not the two tones"
check "$(nth long 2 2) - $(nth long 1 2) > $rate * 0.99 && $(nth long 2 2) - $(nth long 1 2) < $rate * 1.01" ||
    fail "long: the second tone is not one second after the first"
rss() { sed -n 's/^maxrss-kib //p' "$work/$1.out"; }
echo "resident memory: $(rss long) KiB for two hours, $(rss pcm16) KiB for 0.4 s"
check "$(rss long) < $(rss pcm16) + 8192" || fail "long: the layer's memory grew with the file"

# --- no sound server: ALSA's default device -------------------------------------
PULSE_SERVER=unix:$work/nowhere "$driver" "play:$work/pcm16.wav" ended:5000 >"$work/alsa.out"
[ -s "$work/alsa.raw" ] || fail "alsa: nothing reached ALSA's default device"
echo "alsa: $(stat -c %s "$work/alsa.raw") bytes, $(grep '^ended' "$work/alsa.out")"
grep -q '^ended played' "$work/alsa.out" || fail "alsa: the file's end was not told as played"
echo "PASS"
