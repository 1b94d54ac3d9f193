#!/usr/bin/env bash
# bash bench/run.sh [--runs N] [--seconds S] [--settle S] [--build DIR | --installed]
#
# What the running clock costs, beside `xclock -digital -update 1` as the
# reference, all on one private Xvfb: CPU per minute (utime + stime of
# /proc/PID/stat), resident memory (VmRSS), voluntary context switches per
# second (/proc/PID/status: the main thread, and all threads), the time from
# start to the first mapped window and to the first frame that shows the
# time. Each figure is the median of N runs of each configuration; the
# configurations take turns so that a slow phase of the machine hits all of
# them alike. Prints a table and exits 0.
#
#   --runs N      runs per configuration (3)
#   --seconds S   measured seconds per run, after the window showed the time (20)
#   --settle S    seconds between the first frame and the measurement (1)
#   --build DIR   a build tree to take Zantor from (default: build-bench/, an
#                 optimised build of its own, configured and built as needed)
#   --installed   measure /usr/bin/Zantor instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs=3
seconds=20
settle=1
build="$root/build-bench"
installed=0
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --installed) installed=1; shift ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

if [ -z "${VELMORA_BENCH_ON_XVFB:-}" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "Configuring an optimised build in $build ..."
        generator=()
        command -v ninja >/dev/null && generator=(-G Ninja)
        cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DVELMORA_BUILD_TESTS=OFF >/dev/null
    fi
    targets=(velmora_bench_probe)
    [ "$installed" = 1 ] || targets+=(Zantor)
    cmake --build "$build" --target "${targets[@]}" -- >/dev/null
    export VELMORA_BENCH_ON_XVFB=1
    exec bash "$root/tests/support/with-xvfb.sh" bash "$0" --runs "$runs" --seconds "$seconds" \
        --settle "$settle" --build "$build" $([ "$installed" = 1 ] && echo --installed)
fi

probe="$build/bench/velmora-probe"
if [ "$installed" = 1 ]; then
    zantor=/usr/bin/Zantor
    [ -x "$zantor" ] || { echo "run.sh: $zantor is not installed" >&2; exit 2; }
    what="$zantor"
else
    zantor="$build/clock/Zantor"
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
    what="$zantor (${type:-no build type})"
fi
command -v xclock >/dev/null || { echo "run.sh: xclock missing (Debian package x11-apps)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A settings store of its own for each run: the defaults (83 ms), or the
# custom pendulum speed of 20 ms.
store() {
    local dir="$tmp/config-$1-$2"
    mkdir -p "$dir"
    if [ "$1" = z20 ]; then
        printf '[Zantor]\nKivEnabled=1\nKivInterval=20\n' >"$dir/Hoskel.conf"
    fi
    echo "$dir"
}

measure() { # CONFIG RUN
    local config=$1 run=$2 line
    case $config in
    xclock)
        line=$("$probe" --name xclock --ink 000000 --settle "$settle" --seconds "$seconds" \
            -- xclock -digital -update 1 2>"$tmp/err") ;;
    z83 | z20)
        line=$(XDG_CONFIG_HOME=$(store "$config" "$run") "$probe" --name 'Ｖｅｌｍｏｒａ' \
            --ink ffff00 --settle "$settle" --seconds "$seconds" -- "$zantor" 2>"$tmp/err") ;;
    esac || { echo "run.sh: $config run $run failed:" >&2; cat "$tmp/err" >&2; return 0; }
    echo "$config $line" >>"$tmp/results"
    printf '  %-6s run %d: %s\n' "$config" "$run" "$line" >&2
}

echo "Benchmark: $runs runs x ${seconds} s per configuration, display $DISPLAY" >&2
echo "Clock: $what" >&2
for run in $(seq "$runs"); do
    for config in xclock z83 z20; do
        measure "$config" "$run"
    done
done
[ -s "$tmp/results" ] || { echo "run.sh: no run succeeded" >&2; exit 0; }

# The table: medians, ratios to xclock, and where the clock is expected to
# be (a minimal program doing only the clock's visible work, plus a tenth).
awk -v runs="$runs" -v seconds="$seconds" -v what="$what" '
function median(config, key,    n, i, j, t, v) {
    n = count[config]
    if (n == 0) return ""
    for (i = 1; i <= n; i++) v[i] = value[config, key, i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function ratio(a, b) { return (a == "" || b == "" || b == 0) ? "-" : sprintf("%.2f", a / b) }
function fmt(x, unit) { return x == "" ? "-" : sprintf("%.1f%s", x, unit) }
function verdict(x, expected) {
    if (x == "" || expected == "") return ""
    return sprintf("%.0f %s", expected, x <= expected * 1.1 ? "ok" : "OVER")
}
{
    config = $1; n = ++count[config]
    for (i = 2; i <= NF; i++) { split($i, kv, "="); value[config, kv[1], n] = kv[2] }
}
END {
    split("cpu_ms_per_min rss_mib vcsw_per_s vcsw_all_per_s map_ms paint_ms", keys, " ")
    label["cpu_ms_per_min"] = "CPU ms per minute"
    label["rss_mib"] = "resident memory, MiB"
    label["vcsw_per_s"] = "voluntary switches/s, main thread"
    label["vcsw_all_per_s"] = "voluntary switches/s, all threads"
    label["map_ms"] = "start to mapped window, ms"
    label["paint_ms"] = "start to first frame, ms"
    expect83["cpu_ms_per_min"] = 320; expect20["cpu_ms_per_min"] = 1100
    expect83["rss_mib"] = 28; expect20["rss_mib"] = 28
    expect83["vcsw_per_s"] = 46
    expect83["map_ms"] = 31; expect20["map_ms"] = 31
    for (c in count) for (i = 1; i <= count[c]; i++) value[c, "rss_mib", i] = value[c, "rss_kib", i] / 1024
    printf "\nMedians of %d runs, %s s measured each; ratio = Zantor / xclock.\n", runs, seconds
    printf "Zantor: %s\n\n", what
    fmtrow = "| %-34s | %8s | %8s | %6s | %-9s | %8s | %6s | %-9s |\n"
    printf fmtrow, "", "xclock", "83 ms", "ratio", "expected", "20 ms", "ratio", "expected"
    printf "|------------------------------------|----------|----------|--------|-----------|----------|--------|-----------|\n"
    for (k = 1; k <= 6; k++) {
        key = keys[k]
        x = median("xclock", key); a = median("z83", key); b = median("z20", key)
        printf fmtrow, label[key], fmt(x, ""), fmt(a, ""), ratio(a, x), verdict(a, expect83[key]),
               fmt(b, ""), ratio(b, x), verdict(b, expect20[key])
    }
    printf "\nexpected: a minimal program with the same visible work; ok = within a tenth of it.\n"
}' "$tmp/results"

# How exactly it keeps the true second, on a display and sound server of its own.
exact=(--build "$build")
[ "$installed" = 1 ] && exact+=(--zantor "$zantor")
bash "$root/bench/exact-time.sh" "${exact[@]}" || echo "run.sh: exact-time.sh failed" >&2
exit 0
