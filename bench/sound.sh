#!/usr/bin/env bash
# bash bench/sound.sh [--runs N] [--idle S] [--build DIR]
#
# How fast the sound layer starts a sound, and what it costs at rest, on a
# PulseAudio server of its own with a null sink. Each run starts a fresh
# player (velmora-sound-probe), which rests, plays a 0.3 s tone five times
# 0.7 s apart (the first sound of the program, then warm), beeps twice, and
# rests again, while the sink's monitor is recorded. The latency of a
# request is the time from its call to its first audible sample in the
# recording. Prints the medians of N runs and exits 0.
#
#   --runs N      runs (5)
#   --idle S      seconds of each rest (3)
#   --build DIR   a build tree to take the probe from (default: build-bench/,
#                 the optimised build of bench/run.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs=5
idle=3
build="$root/build-bench"
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "sound.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

. "$root/bench/build-tree.sh"
bench_build "$root" "$build" velmora_sound_probe velmora_sound_trace
probe=$build/bench/velmora-sound-probe
trace=$build/bench/velmora-sound-trace

# shellcheck source=../tests/e2e-sound/sound-server.sh
. "$root/tests/e2e-sound/sound-server.sh"
start_sound_server
export CANBERRA_DRIVER=pulse
make_tone "$work/tone.wav" 660 0.3
tones=("$work/tone.wav" "$work/tone.wav" "$work/tone.wav" "$work/tone.wav" "$work/tone.wav")

echo "Sound benchmark: $runs runs, $probe" >&2
for run in $(seq "$runs"); do
    start_recording "$work/run$run.raw"
    "$probe" --idle "$idle" "${tones[@]}" >"$work/run$run.out"
    sleep 0.3
    stop_recording
    "$trace" "$work/run$run.raw" $rate >"$work/run$run.txt"
    # The requests and the sounds, in the same order: one figure per request.
    awk -v origin="$origin" -v rate=$rate -v run="$run" '
        FNR == NR && /^at / { what[++n] = $2; at[n] = $3; next }
        FNR == NR && /^idle / { print "run " run " " $0; next }
        /^sound / { first[++m] = $2 }
        END {
            for (i = 1; i <= n; i++) {
                kind = what[i] == "beep" ? (i == n - 1 ? "beep-first" : "beep-warm") \
                                         : (i == 1 ? "play-first" : "play-warm")
                if (i <= m) printf "run %d latency %s %.1f\n", run, kind, (origin + first[i] / rate - at[i]) * 1000
                else printf "run %d latency %s missing\n", run, kind
            }
        }' "$work/run$run.out" "$work/run$run.txt" | tee -a "$work/results" >&2
done

awk -v runs="$runs" '
function median(list,    n, v, i, j, t) {
    n = split(list, v, " ")
    if (n == 0) return "-"
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
$3 == "latency" && $5 != "missing" { lat[$4] = lat[$4] " " $5 }
$3 == "latency" && $5 == "missing" { missing[$4]++ }
$3 == "idle" { for (i = 5; i <= NF; i++) { split($i, kv, "="); rest[$4, kv[1]] = rest[$4, kv[1]] " " kv[2] } }
END {
    printf "\nMedians of %d runs (latency: call to first audible sample in the recording;\n", runs
    printf "the recording is timed to a few ms, and the null sink renders a little ahead).\n\n"
    printf "| %-48s | %8s | %-8s |\n", "", "median", "goal"
    printf "|--------------------------------------------------|----------|----------|\n"
    split("play-first play-warm beep-first beep-warm", kinds, " ")
    label["play-first"] = "file, first sound of the program, ms"; goal["play-first"] = "100"
    label["play-warm"] = "file, once anything has played, ms"; goal["play-warm"] = "30"
    label["beep-first"] = "beep, first sound of the program, ms"; goal["beep-first"] = "100"
    label["beep-warm"] = "beep, once anything has played, ms"; goal["beep-warm"] = "30"
    for (k = 1; k <= 4; k++) {
        m = median(lat[kinds[k]])
        printf "| %-48s | %8s | %-8s |\n", label[kinds[k]] (missing[kinds[k]] ? " (" missing[kinds[k]] " missing)" : ""), m, goal[kinds[k]]
    }
    split("before-any-sound after-sounds", phases, " ")
    for (p = 1; p <= 2; p++) {
        ph = phases[p]
        printf "| %-48s | %8s | %-8s |\n", "at rest " ph ": threads", median(rest[ph, "threads"]), ""
        printf "| %-48s | %8s | %-8s |\n", "at rest " ph ": resident memory, KiB", median(rest[ph, "rss_kib"]), ""
        printf "| %-48s | %8s | %-8s |\n", "at rest " ph ": wakeups/s, all threads", median(rest[ph, "wakeups_per_s"]), "0"
    }
}' "$work/results"
