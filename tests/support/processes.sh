# Sourced by the test scripts: waiting for and ending the processes they
# started, each wait with a bound. A wait that runs out says what it waited
# for, shows the logs (the sourcing script may define show_logs), and ends
# the process with SIGKILL, so a test that goes wrong fails and tells why
# instead of hanging until ctest kills it and leaves its servers behind.

# ours PID: PID is still a process this shell started. Once ours has ended
# and been reaped, the system may give its number to any new process (after
# 32768 of them by default, which a busy machine starts within minutes), and
# a test run as root could signal that one: only a process whose parent is
# this shell is waited for or signalled.
ours() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    # The fields after the command's name: state, then the parent.
    # shellcheck disable=SC2086
    set -- ${stat##*) }
    [ "${2:-}" = "$$" ] || [ "${2:-}" = "$BASHPID" ]
}

# wait_for SECONDS WHAT PID: waits until the child PID has ended, at most
# SECONDS; returns its status, or 124 when it had to be killed.
wait_for() {
    local seconds=$1 what=$2 pid=$3
    local end=$((SECONDS + seconds))
    while ours "$pid"; do
        if [ "$SECONDS" -ge "$end" ]; then
            echo "gave up waiting for $what (pid $pid) to end after $seconds s; killing it" >&2
            declare -F show_logs >/dev/null && show_logs >&2
            kill -KILL "$pid" 2>/dev/null
            # Ended at once unless it is stuck in the kernel: then not
            # reaped, rather than waited for without end.
            local killed=$((SECONDS + 5))
            while ours "$pid" && [ "$SECONDS" -lt "$killed" ]; do
                sleep 0.1
            done
            ours "$pid" || wait "$pid" 2>/dev/null
            return 124
        fi
        sleep 0.1
    done
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    return "$status"
}

# end_process SECONDS WHAT PID: ends PID with SIGTERM (continuing it first,
# should it be stopped) and waits for it, at most SECONDS; an empty PID is
# skipped. Returns 124 when it had to be killed, 0 otherwise.
end_process() {
    local seconds=$1 what=$2 pid=$3
    [ -n "$pid" ] || return 0
    if ours "$pid"; then
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    fi
    local status=0
    wait_for "$seconds" "$what" "$pid" || status=$?
    [ "$status" -eq 124 ] && return 124
    return 0
}
