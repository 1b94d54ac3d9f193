# Shared by the window tests: sourced, not run.

support=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)
. "$support/processes.sh"

# In a sanitizer build, leaks of system libraries are not the clock's.
export LSAN_OPTIONS="suppressions=$support/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# end_processes PID...: ends the given processes (empty ones are skipped),
# each given 10 s to end.
end_processes() {
    local p name
    for p in "$@"; do
        # ps fails for a process that has ended already: no name then.
        name=$(ps -o args= -p "$p" 2>/dev/null | cut -c1-60) || name=
        end_process 10 "${name:-process $p}" "$p" || true
    done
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

# find_window: sets wid to the visible window of the clock $pid; fails
# while there is none.
find_window() {
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [ -n "$wid" ]
}

# menu KEYS...: focuses the clock's window $wid and types KEYS (one xdotool
# key each). The caller's fail() says what went wrong.
menu() {
    timeout 10 xdotool windowactivate --sync "$wid" >/dev/null 2>&1 \
        || timeout 10 xdotool windowfocus --sync "$wid" || fail "the clock could not be focused in 10 s"
    for k in "$@"; do
        xdotool key --clearmodifiers "$k"
        sleep 0.2
    done
}
