# Shared by the window tests: sourced, not run.

# In a sanitizer build, leaks of system libraries are not the clock's.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# end_processes PID...: ends the given processes (empty ones are skipped)
# and waits for every child.
end_processes() {
    for p in "$@"; do
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}

# within SECONDS COMMAND...: COMMAND until it succeeds, at most SECONDS long.
within() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}
