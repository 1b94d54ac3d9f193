# Sourced by the benchmark scripts, not run.
# bench_build ROOT BUILD TARGET...: configures BUILD as an optimised tree of
# ROOT (without the tests) the first time, then builds TARGET... in it.
bench_build() {
    local root=$1 build=$2
    shift 2
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "Configuring an optimised build in $build ..." >&2
        local generator=()
        command -v ninja >/dev/null && generator=(-G Ninja)
        cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DVELMORA_BUILD_TESTS=OFF >/dev/null
    fi
    cmake --build "$build" --target "$@" -- >/dev/null
}
