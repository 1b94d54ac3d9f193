#!/usr/bin/env bash
# bash bench/run.sh [--runs N] [--starts N] [--modes "83 20 min"] [--seconds S]
#                   [--settle S] [--build DIR] [--installed | --zantor FILE] [--no-exact]
#
# What the running clock costs, beside two yardsticks measured in the same
# rounds: velmora-refclock (bench/RefClock.cpp, the clock's labels, lamps,
# faces and timers done the plain way with the same toolkit) and
# `xclock -digital -update 1`. Every run has a private Xvfb of its own.
#
#   83 ms, 20 ms  the default pendulum step and the fastest one
#   minimized     at 83 ms, iconified through openbox
#   start, warm   start to mapped window right after a run of the same program
#   start, cold   the same after the files that program mapped were dropped
#                 from the page cache (those other running programs map stay)
#
# Figures: CPU of the program (all threads, schedstat) and of its X server,
# ms per minute; wakeups per second (voluntary switches, all threads); X
# round trips per second (the server's replies to the program, counted with
# RECORD); threads; private dirty memory (Private_Dirty of smaps_rollup,
# MiB); start to mapped window, ms. A round runs every configuration once
# and then N cold and N warm starts of each program, in turns, so a slow
# phase of a shared machine hits all of them alike; the table gives medians
# and min-max over the rounds (the starts: over rounds x starts), and the
# ratios of Zantor to the yardsticks taken run by run (start k of round r
# against start k of round r). The goals hold for 83 ms and 20 ms with the
# window shown; the minimized rows are measured only. Prints the table,
# exits 0.
#
#   --runs N      rounds (3)
#   --starts N    cold and warm starts of each program per round (5; 0: none)
#   --modes LIST  the runs to make, any of "83 20 min" (all three)
#   --seconds S   measured seconds per run, after the window showed the time (20)
#   --settle S    seconds between the first frame and the measurement (1)
#   --build DIR   a build tree to take the programs from (default: build-bench/,
#                 an optimised build of its own, configured and built as needed)
#   --installed   measure /usr/bin/Zantor (the yardsticks still come from the build)
#   --no-exact    leave out the table of how exactly the clock keeps the second
#   --zantor FILE measure the clock FILE, say one built from an older commit
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs=3
starts=5
modes="83 20 min"
seconds=20
settle=1
build="$root/build-bench"
installed=0
exact_time=1
zantor=/usr/bin/Zantor
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --starts) starts=$2; shift 2 ;;
    --modes) modes=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --installed) installed=1; shift ;;
    --no-exact) exact_time=0; shift ;;
    --zantor) installed=1; zantor=$(realpath "$2"); shift 2 ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

for n in "$runs" "$starts"; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "run.sh: not a count: $n" >&2; exit 2; }
done
for mode in $modes; do
    case $mode in
    83 | 20 | min) ;;
    *) echo "run.sh: unknown mode $mode (83, 20 or min)" >&2; exit 2 ;;
    esac
done

[ -n "${modes// /}" ] || [ "$starts" -gt 0 ] || { echo "run.sh: --modes \"\" --starts 0 measures nothing" >&2; exit 2; }

targets=(velmora_bench_probe velmora_bench_refclock)
[ "$installed" = 1 ] || targets+=(Zantor)
. "$root/bench/build-tree.sh"
bench_build "$root" "$build" "${targets[@]}"

probe="$build/bench/velmora-probe"
refclock="$build/bench/velmora-refclock"
xvfb="$root/tests/support/with-xvfb.sh"
if [ "$installed" = 1 ]; then
    [ -x "$zantor" ] || { echo "run.sh: $zantor is not there" >&2; exit 2; }
    what="$zantor"
else
    zantor="$build/clock/Zantor"
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
    what="$zantor (${type:-no build type})"
fi
# A program just linked lies in the page cache as dirty pages until they
# are written out, and the kernel counts those as the program's private
# dirty memory: write them out first.
sync "$zantor" "$refclock" "$probe"
command -v xclock >/dev/null || { echo "run.sh: xclock missing (Debian package x11-apps)" >&2; exit 2; }
command -v openbox >/dev/null || { echo "run.sh: openbox missing" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A settings store of its own for each run of the clock: the defaults
# (83 ms), or the custom pendulum speed of 20 ms.
store() { # INTERVAL RUN
    local dir="$tmp/config-$1-$2"
    mkdir -p "$dir"
    if [ "$1" != 83 ]; then
        printf '[Zantor]\nKivEnabled=1\nKivInterval=%s\n' "$1" >"$dir/Hoskel.conf"
    fi
    echo "$dir"
}

# measure PROGRAM MODE ROUND [START]: PROGRAM is z (Zantor), r (the plain
# clock) or x (xclock); MODE is 83, 20, min, warm, cold or prime (a warm
# start that is not counted). Every run writes the files the program mapped,
# which the next cold start of that program drops from the page cache.
measure() {
    local program=$1 mode=$2 round=$3 start=${4:-1} interval=83 line
    local files="$tmp/files-$program"
    local -a options=(--settle "$settle" --seconds "$seconds" --files-out "$files")
    local -a env=()
    case $mode in
    20) interval=20 ;;
    min) options+=(--minimize); env=(WITH_WM=1) ;;
    warm | prime) options=(--settle 0 --seconds 0 --files-out "$files") ;;
    cold) options=(--settle 0 --seconds 0 --evict "$files" --files-out "$files") ;;
    esac
    local -a command
    case $program in
    z) command=(env XDG_CONFIG_HOME="$(store "$interval" "$round")" "$probe" --name 'Ｖｅｌｍｏｒａ'
                --ink ffff00 "${options[@]}" -- "$zantor") ;;
    r) command=("$probe" --name velmora-refclock --ink ffff00 "${options[@]}" --
                "$refclock" --interval "$interval") ;;
    x) command=("$probe" --name xclock --ink 000000 "${options[@]}" --
                xclock -digital -update 1) ;;
    esac
    if ! line=$(env "${env[@]}" bash "$xvfb" "${command[@]}" 2>"$tmp/err"); then
        echo "run.sh: $program $mode round $round start $start failed:" >&2
        cat "$tmp/err" >&2
        return 0
    fi
    [ "$mode" = prime ] && return 0
    echo "$program $mode $round $start $line" >>"$tmp/results"
    printf '  round %d.%-2d %-2s %-5s %s\n' "$round" "$start" "$program" "$mode" "$line" >&2
}

echo "Benchmark: $runs rounds x ${seconds} s per configuration (${modes:-none}), $starts cold and warm starts each; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs" >&2
echo "Clock: $what" >&2
for round in $(seq "$runs"); do
    for mode in 83 20 min; do
        [[ " $modes " == *" $mode "* ]] || continue
        for program in x r z; do
            # xclock has no pendulum: its 83 ms run stands in for 20 ms.
            [ "$mode" = 20 ] && [ "$program" = x ] && [[ " $modes " == *" 83 "* ]] && continue
            measure "$program" "$mode" "$round"
        done
    done
    # Each cold start drops the files the program's run before it mapped
    # and is followed by a warm start of the same program. Without an
    # earlier run there is no such list yet: one start, not counted, writes it.
    for start in $(seq "$starts"); do
        for program in x r z; do
            [ -s "$tmp/files-$program" ] || measure "$program" prime "$round" "$start"
            measure "$program" cold "$round" "$start"
            measure "$program" warm "$round" "$start"
        done
    done
done
[ -s "$tmp/results" ] || { echo "run.sh: no run succeeded" >&2; exit 0; }
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

awk -v runs="$runs" -v starts="$starts" -v long_runs="${modes// /}" -v seconds="$seconds" -v what="$what" -v load="$load_after" '
function sortv(v, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
}
function med(v, n) { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
# How many runs of a MODE each round holds: the starts, or one long run.
function perRound(mode) { return mode == "warm" || mode == "cold" ? starts : 1 }
# "median (min-max)" of PROGRAM in MODE over all its runs; sets last_median.
function figure(program, mode, key, scale,    n, r, k, v) {
    n = 0
    for (r = 1; r <= runs; r++)
        for (k = 1; k <= perRound(mode); k++)
            if ((program, mode, key, r, k) in value) v[++n] = value[program, mode, key, r, k] * scale
    if (n == 0) { last_median = ""; return "-" }
    sortv(v, n); last_median = med(v, n)
    return sprintf(n > 1 ? "%.*f (%.*f-%.*f)" : "%.*f", digits, last_median, digits, v[1], digits, v[n])
}
# Zantor in MODE / PROGRAM in ITS_MODE, run by run (start k of round r
# against start k of round r): "median (min-max)".
function ratio(program, mode, its_mode, key,    n, r, k, v, a, b) {
    n = 0
    for (r = 1; r <= runs; r++)
        for (k = 1; k <= perRound(mode); k++) {
            if (!(("z", mode, key, r, k) in value) || !((program, its_mode, key, r, k) in value)) continue
            a = value["z", mode, key, r, k]; b = value[program, its_mode, key, r, k]
            if (b > 0) v[++n] = a / b
        }
    if (n == 0) { last_ratio = ""; return "-" }
    sortv(v, n); last_ratio = med(v, n)
    return sprintf(n > 1 ? "%.2f (%.2f-%.2f)" : "%.2f", last_ratio, v[1], v[n])
}
{
    program = $1; mode = $2; round = $3; start = $4
    ran[program, mode] = 1
    for (i = 5; i <= NF; i++) { split($i, kv, "="); value[program, mode, kv[1], round, start] = kv[2] }
}
END {
    printf "\nMedians (min-max)"
    if (long_runs) printf " of %d rounds, %s s measured each", runs, seconds
    if (long_runs && starts > 0) printf "; the starts"
    if (starts > 0) printf " of %d rounds x %d starts", runs, starts
    printf ".\n"
    printf "Ratios are Zantor / bare Qt clock and Zantor / xclock, taken run by run. xclock stands in\n"
    printf "for 20 ms as for 83 ms. The goals hold with the window shown; minimized is measured only.\n"
    printf "Zantor: %s. Load at the end: %s.\n\n", what, load
    printf "| figure | mode | Zantor | bare Qt clock | xclock | Zantor / bare Qt | Zantor / xclock | goal |\n"
    printf "|---|---|---|---|---|---|---|---|\n"
    split("cpu_ms_per_min xcpu_ms_per_min vcsw_all_per_s roundtrips_per_s threads dirty_kib", keys, " ")
    label["cpu_ms_per_min"] = "CPU, ms/min"
    label["xcpu_ms_per_min"] = "CPU of its X server, ms/min"
    label["vcsw_all_per_s"] = "wakeups/s, all threads"
    label["roundtrips_per_s"] = "X round trips/s"
    label["threads"] = "threads"
    label["dirty_kib"] = "private dirty memory, MiB"
    split("83 20 min", modes, " ")
    modename["83"] = "83 ms"; modename["20"] = "20 ms"; modename["min"] = "minimized"
    # The timers that must wake the shown clock: 150 ms and the pendulum;
    # plus one for the whole-second tick and the 1.5 allowed.
    floor_["83"] = 1000 / 150 + 1000 / 83
    floor_["20"] = 1000 / 150 + 1000 / 20
    for (k = 1; k <= 6; k++) {
        key = keys[k]
        scale = key == "dirty_kib" ? 1 / 1024 : 1
        digits = key == "threads" ? 0 : (key == "dirty_kib" ? 2 : 1)
        for (m = 1; m <= 3; m++) {
            mode = modes[m]
            # xclock has no pendulum: its 83 ms run stands in for 20 ms, unless
            # only 20 ms was run.
            xmode = mode == "20" && !(("x", "20") in ran) ? "83" : mode
            if (!(("z", mode) in ran) && !(("r", mode) in ran) && !(xmode == mode && ("x", mode) in ran)) continue
            z = figure("z", mode, key, scale); zm = last_median
            rf = figure("r", mode, key, scale); rm = last_median
            x = figure("x", xmode, key, scale)
            rr = ratio("r", mode, mode, key); r = last_ratio
            xr = ratio("x", mode, xmode, key)
            goal = ""
            if (mode == "min")
                goal = zm == "" ? "" : "measured only"
            else if (key == "cpu_ms_per_min" || key == "xcpu_ms_per_min")
                goal = r == "" ? "" : sprintf("<= 0.5x: %s", r <= 0.5 ? "ok" : "OVER")
            else if (key == "vcsw_all_per_s")
                goal = zm == "" ? "" : sprintf("<= %.1f: %s", floor_[mode] + 2.5, zm <= floor_[mode] + 2.5 ? "ok" : "OVER")
            else if (key == "threads")
                goal = zm == "" || rm == "" ? "" : sprintf("<= bare Qt: %s", zm <= rm ? "ok" : "OVER")
            else if (key == "dirty_kib")
                goal = zm == "" || rm == "" ? "" : sprintf("<= bare Qt + 0.5: %s", zm <= rm + 0.5 ? "ok" : "OVER")
            else if (key == "roundtrips_per_s")
                goal = zm == "" ? "" : sprintf("none per step: %s", zm < 1 ? "ok" : "OVER")
            printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", label[key], modename[mode], z, rf, x, rr, xr, goal
        }
    }
    digits = 0
    split("warm cold", kinds, " ")
    for (s = 1; s <= 2; s++) {
        mode = kinds[s]
        if (!(("z", mode) in ran) && !(("r", mode) in ran) && !(("x", mode) in ran)) continue
        z = figure("z", mode, "map_ms", 1)
        rf = figure("r", mode, "map_ms", 1)
        x = figure("x", mode, "map_ms", 1)
        rr = ratio("r", mode, mode, "map_ms"); r = last_ratio
        xr = ratio("x", mode, mode, "map_ms")
        goal = r == "" ? "" : sprintf("<= 1.1x: %s", r <= 1.1 ? "ok" : "OVER")
        printf "| start to mapped window, ms | %s | %s | %s | %s | %s | %s | %s |\n", mode, z, rf, x, rr, xr, goal
    }
}' "$tmp/results"

# How exactly it keeps the true second, on a display and sound server of its own.
if [ "$exact_time" = 1 ]; then
    exact=(--build "$build")
    [ "$installed" = 1 ] && exact+=(--zantor "$zantor")
    bash "$root/bench/exact-time.sh" "${exact[@]}" || echo "run.sh: exact-time.sh failed" >&2
fi
exit 0
