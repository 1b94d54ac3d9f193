#!/usr/bin/env bash
# bash bench/run.sh [--runs N] [--starts N] [--modes "83 20 min"] [--seconds S]
#                   [--settle S] [--cpus LIST] [--build DIR] [--installed | --zantor FILE]
#                   [--no-exact]
#
# What the running clock costs, beside four yardsticks measured at the same
# time: the floor, velmora-floor (bench/FloorClock.cpp: the same visible work
# on xcb with no toolkit and the least traffic), velmora-refclock
# (bench/RefClock.cpp, the clock's labels, lamps, faces and timers done the
# plain way with the same toolkit) twice, with the settings that make any Qt
# program cheapest here (QT_XCB_NO_MITSHM=1, as the clock sets it for
# itself) and with Qt's defaults, and `xclock -digital -update 1`.
#
#   83 ms, 20 ms  the default pendulum step and the fastest one
#   minimized     at 83 ms, iconified through openbox
#   start, warm   start to mapped window right after a run of the same program
#   start, cold   the same after the files that program mapped were dropped
#                 from the page cache (those other running programs map stay)
#
# In a long run (83, 20, min) every program runs at once, each on an Xvfb of
# its own, all pinned to the same CPUs (--cpus), and the probes read the
# same seconds, so a load that comes and goes hits them all alike. Figures:
# CPU of the program (all threads, schedstat) and of its X server, and
# minimized also of its window manager, ms per minute; wakeups per second
# (voluntary switches, all threads); threads; private dirty memory
# (Private_Dirty of smaps_rollup, MiB). The X round trips per second (the
# server's replies to the program, counted with RECORD) come from a second
# run of the same kind right after, since recording costs the server time.
# Then N cold and N warm starts of each program follow, one after another
# (start to mapped window, ms). The table gives medians and min-max over the
# rounds (the starts: over rounds x starts), and the ratios of Zantor to the
# yardsticks taken run by run (round r against round r, start k against
# start k). The goals hold for 83 ms and 20 ms with the window shown, and
# minimized for what the clock costs there. Prints the table, exits 0.
#
#   --runs N      rounds (3)
#   --starts N    cold and warm starts of each program per round (5; 0: none)
#   --modes LIST  the runs to make, any of "83 20 min" (all three)
#   --seconds S   measured seconds per run (20)
#   --settle S    seconds from starting the programs to the measurement (8):
#                 every window must show its text by then (and be minimized)
#   --cpus LIST   the CPUs every program and X server runs on, as taskset
#                 takes them (the last four)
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
settle=8
cpus=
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
    --cpus) cpus=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --installed) installed=1; shift ;;
    --no-exact) exact_time=0; shift ;;
    --zantor) installed=1; zantor=$(realpath "$2"); shift 2 ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

for n in "$runs" "$starts" "$settle"; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "run.sh: not a count: $n" >&2; exit 2; }
done
for mode in $modes; do
    case $mode in
    83 | 20 | min) ;;
    *) echo "run.sh: unknown mode $mode (83, 20 or min)" >&2; exit 2 ;;
    esac
done

[ -n "${modes// /}" ] || [ "$starts" -gt 0 ] || { echo "run.sh: --modes \"\" --starts 0 measures nothing" >&2; exit 2; }

if [ -z "$cpus" ]; then
    n=$(nproc)
    cpus=$(( n > 4 ? n - 4 : 0 ))-$(( n - 1 ))
fi
taskset -c "$cpus" true 2>/dev/null || { echo "run.sh: cannot run on CPUs $cpus" >&2; exit 2; }

targets=(velmora_bench_probe velmora_bench_refclock velmora_bench_floor)
[ "$installed" = 1 ] || targets+=(Zantor)
. "$root/bench/build-tree.sh"
bench_build "$root" "$build" "${targets[@]}"

probe="$build/bench/velmora-probe"
refclock="$build/bench/velmora-refclock"
floor="$build/bench/velmora-floor"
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
sync "$zantor" "$refclock" "$floor" "$probe"
command -v xclock >/dev/null || { echo "run.sh: xclock missing (Debian package x11-apps)" >&2; exit 2; }
command -v openbox >/dev/null || { echo "run.sh: openbox missing" >&2; exit 2; }
# The floor draws in the face the clock chooses: the first of its list.
face=
for family in "ＭＳ Ｐゴシック" "MS PGothic" IPAPGothic "VL PGothic" IPAGothic "Noto Sans CJK JP"; do
    face=$(fc-list -f '%{file}\n' ":family=$family" | head -n1)
    [ -n "$face" ] && break
done
[ -n "$face" ] || { echo "run.sh: none of the clock's Japanese faces is installed" >&2; exit 2; }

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

# The programs: z Zantor, f the floor, r the bare Qt clock with the
# cheapest settings, d the bare Qt clock with Qt's defaults, x xclock.
programs="f r d x z"
# The cheapest settings any Qt program may choose here: plain images, not
# shared memory, to the X server. The toolkit follows each shared-memory
# update with a round trip (about 11 a second and 24 wakeups more for the
# bare clock); the clock sets the same for itself.
cheapest=(QT_XCB_NO_MITSHM=1)

# command PROGRAM INTERVAL ROUND PROBE-OPTIONS...: the probe's command line
# for PROGRAM, into the array cmd.
command_for() {
    local program=$1 interval=$2 round=$3
    shift 3
    case $program in
    z) cmd=(env XDG_CONFIG_HOME="$(store "$interval" "$round")" "$probe" --name 'Ｖｅｌｍｏｒａ'
            --ink ffff00 "$@" -- "$zantor") ;;
    f) cmd=("$probe" --name velmora-floor --ink ffff00 "$@" --
            "$floor" --font "$face" --interval "$interval") ;;
    r) cmd=(env "${cheapest[@]}" "$probe" --name velmora-refclock --ink ffff00 "$@" --
            "$refclock" --interval "$interval") ;;
    d) cmd=(env -u QT_XCB_NO_MITSHM "$probe" --name velmora-refclock --ink ffff00 "$@" --
            "$refclock" --interval "$interval") ;;
    x) cmd=("$probe" --name xclock --ink 000000 "$@" -- xclock -digital -update 1) ;;
    esac
}

# run PROGRAM KIND ROUND START PROBE-OPTIONS...: one probe of PROGRAM on a
# display of its own, pinned to the CPUs; its line goes to the results
# under KIND (83, 20, min, rt83, rt20, rtmin, warm, cold; prime: not kept).
run() {
    local program=$1 kind=$2 round=$3 start=$4 line interval=83 wm=0
    shift 4
    case $kind in
    *20) interval=20 ;;
    *min) wm=1 ;;
    esac
    local -a cmd
    command_for "$program" "$interval" "$round" "$@"
    local err="$tmp/err-$program-$kind-$round-$start"
    if ! line=$(WITH_WM=$wm taskset -c "$cpus" bash "$xvfb" "${cmd[@]}" 2>"$err"); then
        echo "run.sh: $program $kind round $round start $start failed:" >&2
        cat "$err" >&2
        return 0
    fi
    [ "$kind" = prime ] && return 0
    echo "$program $kind $round $start $line" >>"$tmp/results"
    printf '  round %d.%-2d %-2s %-6s %s\n' "$round" "$start" "$program" "$kind" "$line" >&2
}

# together MODE ROUND [--round-trips]: every program at once, measured over
# the same seconds.
together() {
    local mode=$1 round=$2 kind=$1
    shift 2
    local -a options=(--seconds "$seconds")
    if [ "${1:-}" = --round-trips ]; then
        kind=rt$mode
        options+=(--round-trips)
    fi
    [ "$mode" = min ] && options+=(--minimize)
    local at
    at=$(awk -v s="$settle" 'BEGIN { srand(); print srand() + s + 1 }')
    local program
    for program in $programs; do
        # xclock has no pendulum: its 83 ms run stands in for 20 ms.
        [ "$mode" = 20 ] && [ "$program" = x ] && [[ " $modes " == *" 83 "* ]] && continue
        run "$program" "$kind" "$round" 1 --measure-at "$at" "${options[@]}" &
    done
    wait
}

# A cold start drops the files the program's run before it mapped.
start_one() { # PROGRAM KIND ROUND START
    local files="$tmp/files-$1"
    local -a options=(--settle 0 --seconds 0 --files-out "$files")
    [ "$2" = cold ] && options+=(--evict "$files")
    run "$1" "$2" "$3" "$4" "${options[@]}"
}

echo "Benchmark: $runs rounds x ${seconds} s per configuration (${modes:-none}), $starts cold and warm starts each; CPUs $cpus; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs" >&2
echo "Clock: $what; the floor's face: $face" >&2
for round in $(seq "$runs"); do
    for mode in 83 20 min; do
        [[ " $modes " == *" $mode "* ]] || continue
        together "$mode" "$round"
        together "$mode" "$round" --round-trips
    done
    # Each cold start is followed by a warm start of the same program.
    # Without an earlier run there is no list of files yet: one start, not
    # counted, writes it.
    for start in $(seq "$starts"); do
        for program in $programs; do
            [ -s "$tmp/files-$program" ] || start_one "$program" prime "$round" "$start"
            start_one "$program" cold "$round" "$start"
            start_one "$program" warm "$round" "$start"
        done
    done
done
[ -s "$tmp/results" ] || { echo "run.sh: no run succeeded" >&2; exit 0; }
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

awk -v runs="$runs" -v starts="$starts" -v long_runs="${modes// /}" -v seconds="$seconds" -v what="$what" -v load="$load_after" -v cpus="$cpus" '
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
# PROGRAM_A in MODE_A / PROGRAM_B in MODE_B, run by run: "median (min-max)".
function ratio(a_program, mode, b_program, b_mode, key,    n, r, k, v, a, b) {
    n = 0
    for (r = 1; r <= runs; r++)
        for (k = 1; k <= perRound(mode); k++) {
            if (!((a_program, mode, key, r, k) in value) || !((b_program, b_mode, key, r, k) in value)) continue
            a = value[a_program, mode, key, r, k]; b = value[b_program, b_mode, key, r, k]
            if (b > 0) v[++n] = a / b
        }
    if (n == 0) { last_ratio = ""; return "-" }
    sortv(v, n); last_ratio = med(v, n)
    return sprintf(n > 1 ? "%.2f (%.2f-%.2f)" : "%.2f", last_ratio, v[1], v[n])
}
function within(r, bound) { return r == "" ? "" : sprintf("<= %sx: %s", bound, r <= bound ? "ok" : "OVER") }
{
    program = $1; mode = $2; round = $3; start = $4
    # The round trips come from a run of their own, the rest from the
    # measured run.
    if (mode ~ /^rt/) { mode = substr(mode, 3); only = "roundtrips_per_s" } else only = ""
    ran[program, mode] = 1
    for (i = 5; i <= NF; i++) {
        split($i, kv, "=")
        if (only == "" && kv[1] == "roundtrips_per_s") continue
        if (only != "" && kv[1] != only) continue
        value[program, mode, kv[1], round, start] = kv[2]
    }
    if (only == "") {
        if ((program, mode, "cpu_ms_per_min", round, start) in value)
            value[program, mode, "cpux_ms_per_min", round, start] = value[program, mode, "cpu_ms_per_min", round, start] + value[program, mode, "xcpu_ms_per_min", round, start]
        if ((program, mode, "wmcpu_ms_per_min", round, start) in value)
            value[program, mode, "xwm_ms_per_min", round, start] = value[program, mode, "xcpu_ms_per_min", round, start] + value[program, mode, "wmcpu_ms_per_min", round, start]
    }
}
END {
    printf "\nMedians (min-max)"
    if (long_runs) printf " of %d rounds, %s s measured each, all programs at once on CPUs %s", runs, seconds, cpus
    if (long_runs && starts > 0) printf "; the starts"
    if (starts > 0) printf " of %d rounds x %d starts, one after another", runs, starts
    printf ".\n"
    printf "Ratios are Zantor / each yardstick, taken run by run. The bare Qt clock, fair: with the\n"
    printf "cheapest settings (QT_XCB_NO_MITSHM=1, as the clock has); as is: Qt'"'"'s defaults.\n"
    printf "xclock stands in for 20 ms as for 83 ms. Round trips come from a run of their own.\n"
    printf "Zantor: %s. Load at the end: %s.\n\n", what, load
    printf "| figure | mode | Zantor | floor | bare Qt, fair | bare Qt, as is | xclock | Z / floor | Z / bare Qt fair | Z / bare Qt as is | Z / xclock | goal |\n"
    printf "|---|---|---|---|---|---|---|---|---|---|---|---|\n"
    split("cpu_ms_per_min xcpu_ms_per_min cpux_ms_per_min wmcpu_ms_per_min xwm_ms_per_min vcsw_all_per_s roundtrips_per_s threads dirty_kib", keys, " ")
    label["cpu_ms_per_min"] = "CPU, ms/min"
    label["xcpu_ms_per_min"] = "CPU of its X server, ms/min"
    label["cpux_ms_per_min"] = "CPU + its X server, ms/min"
    label["wmcpu_ms_per_min"] = "CPU of the window manager, ms/min"
    label["xwm_ms_per_min"] = "X server + window manager, ms/min"
    label["vcsw_all_per_s"] = "wakeups/s, all threads"
    label["roundtrips_per_s"] = "X round trips/s"
    label["threads"] = "threads"
    label["dirty_kib"] = "private dirty memory, MiB"
    split("83 20 min", modes, " ")
    modename["83"] = "83 ms"; modename["20"] = "20 ms"; modename["min"] = "minimized"
    # The timers the clock runs: 150 ms and the pendulum, minimized also
    # the icon (100 ms) and the caption (300 ms); plus one for the
    # whole-second tick and the 1.5 allowed.
    timers["83"] = 1000 / 150 + 1000 / 83
    timers["20"] = 1000 / 150 + 1000 / 20
    timers["min"] = 1000 / 150 + 1000 / 83 + 1000 / 100 + 1000 / 300
    n_programs = split("f r d x", yard, " ")
    for (k = 1; k <= 9; k++) {
        key = keys[k]
        scale = key == "dirty_kib" ? 1 / 1024 : 1
        digits = key == "threads" ? 0 : (key == "dirty_kib" ? 2 : 1)
        for (m = 1; m <= 3; m++) {
            mode = modes[m]
            if ((key == "wmcpu_ms_per_min" || key == "xwm_ms_per_min") && mode != "min") continue
            # xclock has no pendulum: its 83 ms run stands in for 20 ms, unless
            # only 20 ms was run.
            xmode = mode == "20" && !(("x", "20") in ran) ? "83" : mode
            if (!(("z", mode) in ran) && !(("r", mode) in ran) && !(("f", mode) in ran)) continue
            line = sprintf("| %s | %s | %s", label[key], modename[mode], figure("z", mode, key, scale))
            zm = last_median
            for (y = 1; y <= n_programs; y++) {
                line = line " | " figure(yard[y], yard[y] == "x" ? xmode : mode, key, scale)
                if (yard[y] == "r") rm = last_median
            }
            for (y = 1; y <= n_programs; y++) {
                line = line " | " ratio("z", mode, yard[y], yard[y] == "x" ? xmode : mode, key)
                if (yard[y] == "f") rf = last_ratio
                if (yard[y] == "r") rr = last_ratio
            }
            goal = ""
            if (mode == "min") {
                # Beside each goal what the floor reaches, doing the same.
                if (key == "cpu_ms_per_min") {
                    ratio("f", "min", "f", "83", key); floor_ratio = last_ratio
                    ratio("z", "min", "z", "83", key)
                    goal = last_ratio == "" ? "" : sprintf("<= the clock shown: %.2fx %s (floor: %.2fx)", last_ratio, last_ratio <= 1 ? "ok" : "OVER", floor_ratio)
                } else if (key == "xwm_ms_per_min") {
                    figure("f", "min", key, 1)
                    goal = zm == "" ? "" : sprintf("<= 113 (half of 226): %s (floor: %.0f)", zm <= 113 ? "ok" : "OVER", last_median)
                }
                else if (key == "vcsw_all_per_s")
                    goal = zm == "" ? "" : sprintf("<= %.1f: %s", timers[mode] + 2.5, zm <= timers[mode] + 2.5 ? "ok" : "OVER")
            } else if (key == "cpu_ms_per_min")
                goal = within(rr, 0.45)
            else if (key == "xcpu_ms_per_min")
                goal = within(rr, 0.6)
            else if (key == "cpux_ms_per_min")
                goal = rf == "" ? "" : sprintf("<= 1.2x floor: %s", rf <= 1.2 ? "ok" : "OVER")
            else if (key == "vcsw_all_per_s")
                goal = zm == "" ? "" : sprintf("<= %.1f: %s", timers[mode] + 2.5, zm <= timers[mode] + 2.5 ? "ok" : "OVER")
            else if (key == "threads")
                goal = zm == "" || rm == "" ? "" : sprintf("<= bare Qt: %s", zm <= rm ? "ok" : "OVER")
            else if (key == "dirty_kib")
                goal = zm == "" || rm == "" ? "" : sprintf("<= bare Qt + 0.5: %s", zm <= rm + 0.5 ? "ok" : "OVER")
            else if (key == "roundtrips_per_s")
                goal = zm == "" ? "" : sprintf("none per step: %s", zm < 1 ? "ok" : "OVER")
            printf "%s | %s |\n", line, goal
        }
    }
    digits = 0
    split("warm cold", kinds, " ")
    for (s = 1; s <= 2; s++) {
        mode = kinds[s]
        if (!(("z", mode) in ran) && !(("r", mode) in ran)) continue
        line = sprintf("| start to mapped window, ms | %s | %s", mode, figure("z", mode, "map_ms", 1))
        for (y = 1; y <= n_programs; y++) line = line " | " figure(yard[y], mode, "map_ms", 1)
        for (y = 1; y <= n_programs; y++) {
            line = line " | " ratio("z", mode, yard[y], mode, "map_ms")
            if (yard[y] == "r") rr = last_ratio
        }
        printf "%s | %s |\n", line, within(rr, 1.1)
    }
}' "$tmp/results"

# How exactly it keeps the true second, on a display and sound server of its own.
if [ "$exact_time" = 1 ]; then
    exact=(--build "$build")
    [ "$installed" = 1 ] && exact+=(--zantor "$zantor")
    bash "$root/bench/exact-time.sh" "${exact[@]}" || echo "run.sh: exact-time.sh failed" >&2
fi
exit 0
