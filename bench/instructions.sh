#!/usr/bin/env bash
# bash bench/instructions.sh [--intervals "83 20"] [--seconds S] [--settle S]
#                            [--cpus LIST] [--top N] [--keep DIR]
#                            [--build DIR | --zantor FILE]
#
# Where the shown clock's own work goes, counted rather than timed: the
# clock runs under callgrind on a private Xvfb, pinned to the CPUs, with
# the pendulum at each interval, and its instructions (all threads, user
# space) are counted over S seconds once it has settled. Counts hardly
# depend on what else the machine does, so two builds compare well even
# on a busy machine. Prints per interval the instructions per second and
# the N functions that cost most, callees counted (inclusive), each as a
# share of the whole. callgrind slows the clock some fifty times; at 20 ms
# it may not keep up, so compare like with like. Exits 0.
#
#   --intervals L pendulum intervals in ms ("83 20")
#   --seconds S   seconds counted (20)
#   --settle S    seconds from the start to the count (25: the start is
#                 slow under callgrind)
#   --cpus LIST   as taskset takes them (the last two CPUs)
#   --top N       functions listed (15)
#   --build DIR   the build tree with Zantor (default: build-bench/, an
#                 optimised build of its own, configured and built as needed)
#   --zantor FILE count this clock instead, say one built from an older commit
#   --keep DIR    keep the callgrind files there (callgrind-INTERVAL.out), to
#                 look into with callgrind_annotate or kcachegrind
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

intervals="83 20"
seconds=20
settle=25
cpus=
top=15
build="$root/build-bench"
zantor=
keep=
while [ $# -gt 0 ]; do
    case $1 in
    --intervals) intervals=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --zantor) zantor=$(realpath "$2"); shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "instructions.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
for n in "$seconds" "$settle" "$top"; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "instructions.sh: not a count: $n" >&2; exit 2; }
done
for interval in $intervals; do
    [[ $interval =~ ^[0-9]+$ ]] && [ "$interval" -ge 20 ] && [ "$interval" -le 1000 ] \
        || { echo "instructions.sh: not a pendulum interval (20 to 1000 ms): $interval" >&2; exit 2; }
done
for tool in valgrind callgrind_control callgrind_annotate; do
    command -v "$tool" >/dev/null || { echo "instructions.sh: $tool missing (Debian package valgrind)" >&2; exit 2; }
done
if [ -z "$cpus" ]; then
    n=$(nproc)
    cpus=$(( n > 2 ? n - 2 : 0 ))-$(( n - 1 ))
fi
taskset -c "$cpus" true 2>/dev/null || { echo "instructions.sh: cannot run on CPUs $cpus" >&2; exit 2; }
if [ -z "$zantor" ]; then
    . "$root/bench/build-tree.sh"
    bench_build "$root" "$build" Zantor
    zantor="$build/clock/Zantor"
fi
[ -x "$zantor" ] || { echo "instructions.sh: $zantor is not there" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The whole run on the display, in one shell: start, settle, count.
cat >"$tmp/measure.sh" <<'INNER'
set -u
out=$1 settle=$2 seconds=$3
shift 3
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out.cg" "$@" 2>"$out.vg" &
pid=$!
sleep "$settle"
callgrind_control -i on "$pid" >/dev/null
sleep "$seconds"
callgrind_control -i off "$pid" >/dev/null
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
INNER

echo "Clock: $zantor; CPUs $cpus; $seconds s counted after $settle s; load $(cut -d' ' -f1-3 /proc/loadavg)"
for interval in $intervals; do
    config="$tmp/config-$interval"
    mkdir -p "$config"
    [ "$interval" = 83 ] || printf '[Zantor]\nKivEnabled=1\nKivInterval=%s\n' "$interval" >"$config/Hoskel.conf"
    out="$tmp/run-$interval"
    WITH_XVFB_SECONDS=$((settle + seconds + 60)) XDG_CONFIG_HOME="$config" \
        taskset -c "$cpus" bash "$root/tests/support/with-xvfb.sh" \
        bash "$tmp/measure.sh" "$out" "$settle" "$seconds" "$zantor" >/dev/null 2>"$out.err" \
        || { echo "instructions.sh: the run at $interval ms failed:" >&2; cat "$out.err" >&2; continue; }
    [ -s "$out.cg" ] || { echo "instructions.sh: callgrind wrote nothing at $interval ms:" >&2; cat "$out.err" "$out.vg" >&2; continue; }
    if [ -n "$keep" ]; then
        mkdir -p "$keep"
        cp "$out.cg" "$keep/callgrind-$interval.out"
    fi
    callgrind_annotate --inclusive=yes --threshold=100 "$out.cg" 2>/dev/null >"$out.in"
    callgrind_annotate --threshold=100 "$out.cg" 2>/dev/null >"$out.self"
    # The clock's own functions with their callees (those whose source is
    # not a system header or a library without symbols), then the
    # functions anywhere that cost most by themselves.
    awk -v s="$seconds" -v iv="$interval" -v top="$top" -v heading="own functions, callees counted" '
        function number(t) { gsub(/,/, "", t); return t + 0 }
        / PROGRAM TOTALS/ { total = number($1); printf "\n%s ms: %.2f M instructions/s\n  %s:\n", iv, total / s / 1e6, heading; next }
        total && /^ *[0-9,]+ \([ 0-9.]+%\)/ && listed < top {
            n = number($1); sub(/^ *[0-9,]+ \([ 0-9.]+%\) +/, ""); sub(/ \[[^]]*\]$/, "")
            if ($0 ~ /^(\?\?\?|\/usr\/)/ || $0 ~ /_autogen\//) next
            sub(/^[^:]*:/, ""); sub(/\(.*$/, "")
            if (seen[$0]++) next
            printf "  %5.1f %%  %s\n", 100 * n / total, $0; listed++
        }
    ' "$out.in"
    awk -v top="$top" '
        function number(t) { gsub(/,/, "", t); return t + 0 }
        / PROGRAM TOTALS/ { total = number($1); print "  by themselves:"; next }
        total && /^ *[0-9,]+ \([ 0-9.]+%\)/ && listed < top {
            n = number($1); sub(/^ *[0-9,]+ \([ 0-9.]+%\) +/, ""); sub(/ \[[^]]*\]$/, "")
            sub(/^[^:]*:/, ""); sub(/\(.*$/, "")
            printf "  %5.1f %%  %s\n", 100 * n / total, $0; listed++
        }
    ' "$out.self"
done
