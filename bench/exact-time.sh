#!/usr/bin/env bash
# bash bench/exact-time.sh [--hours N] [--seconds S] [--load N] [--clicks N]
#                          [--build DIR | --zantor PATH]
#
# How exactly the clock keeps the true second, on a private Xvfb with a
# window manager and a sound server of its own (a null sink, recorded):
#   - how long after the true second the displayed time changes (the X
#     Damage events of the time's line), over S quiet seconds and the
#     seconds around each full hour;
#   - the same for the caption while minimized (its property events);
#   - how long after the full hour the signal's first sample arrives, over
#     N full hours (SoundMode 2, a short tone), the clock running under
#     libfaketime with whole-second offsets, jumping from hour to hour;
#   - how long after a click on each テスト button of 時報設定 (a real mouse
#     click through the X server) the first sample of the WAV file and of
#     the beep arrives;
#   - the spacing of the 150 ms tick (inside the clock's window, offscreen);
#   - the main thread's and all threads' voluntary switches per second over
#     the quiet seconds, which is what each wakeup costs.
# Prints a table and exits 0.
#
#   --hours N     full hours to sound (10)
#   --seconds S   quiet seconds of the displayed time and of the caption (10)
#   --load N      N busy loops run beside the clock all along, at its own
#                 priority (0)
#   --clicks N    clicks on each テスト button (10)
#   --build DIR   the build tree with Zantor and the helpers (default: build-bench/,
#                 an optimised build of its own, configured and built as needed)
#   --zantor PATH measure this clock instead of the build tree's
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

hours=10
seconds=10
load=0
clicks=10
build="$root/build-bench"
zantor=
while [ $# -gt 0 ]; do
    case $1 in
    --hours) hours=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --clicks) clicks=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --zantor) zantor=$(realpath "$2"); shift 2 ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "exact-time.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$zantor" ] || zantor="$build/clock/Zantor"

if [ -z "${VELMORA_EXACT_TIME_ON_XVFB:-}" ]; then
    . "$root/bench/build-tree.sh"
    bench_build "$root" "$build" Zantor velmora_window_watch velmora_tick_spacing
    # The display lives as long as the measurement may: the quiet seconds
    # twice, each hour and each click with room to spare.
    export VELMORA_EXACT_TIME_ON_XVFB=1 WITH_WM=1
    export WITH_XVFB_SECONDS=$((600 + 3 * seconds + 60 * hours + 20 * clicks))
    exec bash "$root/tests/support/with-xvfb.sh" bash "$0" --hours "$hours" --seconds "$seconds" \
        --load "$load" --clicks "$clicks" --build "$build" --zantor "$zantor"
fi

watch="$build/bench/velmora-window-watch"
spacing="$build/bench/velmora-tick-spacing"
faketimeLib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n1)
[ -n "$faketimeLib" ] || { echo "exact-time.sh: libfaketime is missing" >&2; exit 2; }

# The sound server, the recording and the clean-up of the sound tests.
# shellcheck source=../tests/e2e-sound/sound-server.sh
. "$root/tests/e2e-sound/sound-server.sh"
trace=$work/sound-trace
c++ -O2 -std=c++20 -o "$trace" "$root/tests/e2e-sound/sound-trace.cpp"
start_sound_server
make_tone "$work/tone.wav" 880 0.2
printf '[Zantor]\nSoundMode=2\nWaveFile=%s\n' "$work/tone.wav" >"$XDG_CONFIG_HOME/Hoskel.conf"

# Fake time = real time + whole seconds: the fake seconds begin where the
# real ones do. It starts at 10 past an hour, where nothing sounds.
fakeFile=$work/faketime
setOffset() {
    if [ "$1" -lt 0 ]; then echo "$1"; else echo "+$1"; fi >"$fakeFile.new"
    mv "$fakeFile.new" "$fakeFile"
}
for _ in $(seq "$load"); do
    bash -c 'while :; do :; done' &
    pids+=($!)
done
base=$(( $(date +%s) / 3600 * 3600 ))
setOffset 600
setOffset $(( base + 600 - $(date +%s) ))
TZ=UTC LD_PRELOAD=$faketimeLib FAKETIME_TIMESTAMP_FILE=$fakeFile FAKETIME_NO_CACHE=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 "$zantor" >"$work/zantor.log" 2>&1 &
clock=$!
pids+=($clock)
window=$(timeout 20 xdotool search --sync --name '^Ｖｅｌｍｏｒａ$' | head -n1) ||
    { cat "$work/zantor.log" >&2; fail "the clock's window did not appear"; }
sleep 1
"$watch" "$window" ffff00 >"$work/events.txt" &
pids+=($!)
sleep 1

# The real time of a recording's first sample, as measured now: the
# earliest of several "now - recorded time". Measured again before each
# moment timed, so that a drift of the recording over a long run (or a
# block it dropped) does not count. The size is read between two readings
# of the clock, and the time taken as their middle: a size read late after
# the clock (a slow start of stat) would otherwise make the recording seem
# to start early, and every sound with it.
originNow() {
    local best= t1 t2 size o
    for _ in $(seq 10); do
        t1=$(now)
        size=$(stat -c %s "$1")
        t2=$(now)
        o=$(calc "($t1 + $t2) / 2 - $size / $bytesPerSecond")
        if [ -z "$best" ] || check "$o < $best"; then best=$o; fi
        sleep 0.005
    done
    echo "$best"
}

switches() { # main thread, all threads
    local all=0 v
    for f in /proc/"$clock"/task/*/status; do
        v=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$f")
        all=$((all + v))
    done
    echo "$(awk '/^voluntary_ctxt_switches/ { print $2 }' /proc/"$clock"/status) $all"
}

# --- quiet seconds -------------------------------------------------------------
echo "Quiet seconds: $seconds ..." >&2
quietFrom=$(($(date +%s) + 1))
sleep "$(calc "$quietFrom - $(now)")"
read -r main0 all0 < <(switches)
sleep "$seconds"
read -r main1 all1 < <(switches)
quietTo=$((quietFrom + seconds))

# --- full hours ------------------------------------------------------------------
echo "Full hours: $hours ..." >&2
start_recording "$work/recording.raw"
: >"$work/hours.txt"
for h in $(seq "$hours"); do
    mark=$(($(date +%s) + 1))
    fullHour=$((mark + 2))
    setOffset $((base + 3600 * h - fullHour))
    echo "$mark $fullHour $(originNow "$work/recording.raw")" >>"$work/hours.txt"
    # Past second 01, so that a clock that needs to see it gets the chance.
    sleep "$(calc "$fullHour + 1.5 - $(now)")"
done
stop_recording

# --- the caption, minimized --------------------------------------------------------
xdotool windowminimize "$window"
sleep 1
captionFrom=$(($(date +%s) + 1))
sleep "$(calc "$captionFrom + $seconds - $(now)")"
captionTo=$((captionFrom + seconds))
kill -0 "$clock" 2>/dev/null || { cat "$work/zantor.log" >&2; fail "the clock ended early"; }

# --- the テスト buttons ----------------------------------------------------------
# 時報設定 opened from the menu by its keys; each button clicked with the
# mouse where it stands (the dialog's layout, in pixels), a second apart.
echo "The test buttons: $clicks clicks each ..." >&2
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowmap --sync "$window"
sleep 1
xdotool key --window "$window" alt+s
sleep 0.3
xdotool key Down Down Return
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^時報設定$' | head -n1) ||
    fail "時報設定 did not open"
sleep 0.5
start_recording "$work/clicks.raw"
: >"$work/clicks.txt"
click() { # KIND X Y: clicks there, notes when
    xdotool mousemove --window "$dialog" "$2" "$3"
    local o
    o=$(originNow "$work/clicks.raw")
    echo "$1 $(now) $o" >>"$work/clicks.txt"
    xdotool click 1
    sleep 0.8
}
for _ in $(seq "$clicks"); do click wave 216 64; done
# The beep's button is live once its option is chosen.
xdotool mousemove --window "$dialog" 20 40 click 1
sleep 0.3
for _ in $(seq "$clicks"); do click beep 216 40; done
stop_recording
xdotool key --window "$dialog" Escape

# --- the 150 ms tick -----------------------------------------------------------------
echo "The 150 ms tick: $seconds s ..." >&2
read -r -a tick < <(QT_QPA_PLATFORM=offscreen "$spacing" "$seconds" 2>/dev/null)

# --- figures -------------------------------------------------------------------------
"$trace" "$work/recording.raw" $rate >"$work/trace.txt"
"$trace" "$work/clicks.raw" $rate | awk '$1 == "sound" { print "heard", $2 }' >"$work/heard.txt"
if [ "$load" -gt 0 ]; then
    goals=("<= 5 / 10" "<= 5 / 10" "<= 10")
else
    goals=("<= 3 / 6" "<= 5 / 10" "<= 10")
fi
awk -v load="$load" -v goalShown="${goals[0]}" -v goalCaption="${goals[1]}" \
    -v goalSignal="${goals[2]}" -v quietFrom="$quietFrom" -v quietTo="$quietTo" -v captionFrom="$captionFrom" \
    -v captionTo="$captionTo" -v rate="$rate" -v hours="$hours" \
    -v seconds="$seconds" -v main="$(calc "($main1 - $main0) / $seconds")" \
    -v all="$(calc "($all1 - $all0) / $seconds")" -v tick="${tick[*]}" -v what="$zantor" '
function sortv(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
}
function pct(a, n, share) { return n ? a[int(share * (n - 1) + 0.5) + 1] : "-" }
function row(label, a, n, goal) {
    sortv(a, n)
    if (n == 0) { printf "| %-46s | %6s | %6s | %6s | %4d | %-10s |\n", label, "-", "-", "-", 0, goal; return }
    printf "| %-46s | %6.1f | %6.1f | %6.1f | %4d | %-10s |\n", label, pct(a, n, 0.5), pct(a, n, 0.95), a[n], n, goal
}
# The first change in each whole second S of a stretch: how long after S.
function firstAfter(kind, from, to, out,    s, n) {
    n = 0
    for (s = from; s < to; s++) if ((kind, s) in first) out[++n] = first[kind, s]
    return n
}
FILENAME ~ /events/ && ($1 == "paint" || $1 == "title") {
    s = int($2); lag = ($2 - s) * 1000
    if (!(($1, s) in first)) first[$1, s] = lag
}
FILENAME ~ /hours/ { nh++; hourMark[nh] = $1; hourAt[nh] = $2; hourOrigin[nh] = $3 }
FILENAME ~ /trace/ && $1 == "sound" { ns++; soundPos[ns] = $2 / rate }
FILENAME ~ /clicks/ { nk++; clickKind[nk] = $1; clickAt[nk] = $2; clickOrigin[nk] = $3 }
FILENAME ~ /heard/ { nd++; heardPos[nd] = $2 / rate }
END {
    # The displayed time: the quiet seconds, and the three seconds around each full hour.
    n = firstAfter("paint", quietFrom, quietTo, shown)
    for (h = 1; h <= nh; h++) for (s = hourMark[h] + 1; s <= hourAt[h] + 1; s++) if (("paint", s) in first) shown[++n] = first["paint", s]
    nc = firstAfter("title", captionFrom, captionTo, caption)
    # The signal: the first sound after each full hour, before the next.
    nl = 0; missed = 0
    for (h = 1; h <= nh; h++) {
        found = 0
        for (i = 1; i <= ns && !found; i++) {
            at = hourOrigin[h] + soundPos[i]
            if (at > hourAt[h] - 0.1 && at < hourAt[h] + 1) { latency[++nl] = (at - hourAt[h]) * 1000; found = 1 }
        }
        if (!found) missed++
    }
    # A click: the first sound after it, within its second.
    nw = 0; nb = 0; unheard = 0
    for (k = 1; k <= nk; k++) {
        found = 0
        for (i = 1; i <= nd && !found; i++) if (clickOrigin[k] + heardPos[i] > clickAt[k] - 0.01 && clickOrigin[k] + heardPos[i] < clickAt[k] + 0.7) {
            d = (clickOrigin[k] + heardPos[i] - clickAt[k]) * 1000
            if (clickKind[k] == "wave") wave[++nw] = d; else beep[++nb] = d
            found = 1
        }
        if (!found) unheard++
    }
    split(tick, kv, " ")
    for (i in kv) { split(kv[i], p, "="); t[p[1]] = p[2] }

    printf "\nZantor: %s\nbusy loops beside it: %d\n\n", what, load
    printf "| %-46s | %6s | %6s | %6s | %4s | %-10s |\n", "ms", "median", "p95", "max", "n", "goal"
    printf "|------------------------------------------------|--------|--------|--------|------|------------|\n"
    row("displayed second behind the true second", shown, n, goalShown)
    row("minimized caption behind the true second", caption, nc, goalCaption)
    row("signal'"'"'s first sample after the full hour", latency, nl, goalSignal)
    row("テスト (WAV) click to first sample", wave, nw, "15 / 30")
    row("テスト (beep) click to first sample", beep, nb, "15 / 30")
    printf "\ngoals: p95 / max, for the clicks median / max\n"
    printf "hours without a signal: %d of %d, clicks without a sound: %d of %d\n", missed, nh, unheard, nk
    printf "150 ms tick spacing: p5 %s, median %s, p95 %s, min %s, max %s ms (goal 150 +- 1)\n",
           t["tick_p5_ms"], t["tick_median_ms"], t["tick_p95_ms"], t["tick_min_ms"], t["tick_max_ms"]
    printf "wakeups (voluntary switches) per second over %d quiet s: main thread %.1f, all threads %.1f\n", seconds, main, all
}' "$work/events.txt" "$work/hours.txt" "$work/trace.txt" "$work/clicks.txt" "$work/heard.txt"
exit 0
