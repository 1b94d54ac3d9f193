# Sourced by build.sh, run.sh and test.sh: one build tree, build/, with one
# set of flags (an optimised build with debug information, warnings as
# errors as in CI, linked by lld), so that what one of them built the others
# reuse.
#
# VELMORA_JOBS: how many jobs build and test at once (default: nproc).

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
jobs=${VELMORA_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "VELMORA_JOBS must be a number of jobs (1 or more), not '$jobs'" >&2
    exit 2
fi

# VELMORA_DEBUG_INFO: how much debug information the build carries (default:
# -g1, functions, files and lines: enough for a backtrace and breakpoints by
# line, and a fifth less compile time than -g, which adds the variables).
debug_info=${VELMORA_DEBUG_INFO:--g1}
if ! [[ $debug_info =~ ^-g[0-3]?$ ]]; then
    echo "VELMORA_DEBUG_INFO must be -g, -g0, -g1, -g2 or -g3, not '$debug_info'" >&2
    exit 2
fi

# configure [-DNAME=VALUE...]: configures build/ (a second time only
# settles what changed).
configure() {
    local generator=()
    command -v ninja >/dev/null && [ ! -f "$build/CMakeCache.txt" ] && generator=(-G Ninja)
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 $debug_info -DNDEBUG" -DVELMORA_WERROR=ON \
        -DVELMORA_LLD=ON "$@" >/dev/null
}

# build_targets [TARGET...]: builds TARGETs, or everything.
build_targets() {
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$build" --parallel "$jobs" "${targets[@]}"
}
