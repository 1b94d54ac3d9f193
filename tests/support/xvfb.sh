# Sourced by the display tests, after processes.sh.
#
#   start_xvfb DIR   starts an Xvfb of its own (1280x1024, no TCP) on a display
#                    number chosen at random, its log in DIR/xvfb.log; sets
#                    xvfb (its pid) and exports DISPLAY. Returns 1, with the
#                    log shown, when none started.
#
# Xvfb's -displayfd alone takes the lowest free number by trying every one
# in turn; on a machine that runs many servers that walk has been seen to
# take longer than 10 s. A number of its own is tried once, and another if
# that one is taken.
start_xvfb() {
    local dir=$1 try n
    for try in $(seq 10); do
        n=$((1000 + RANDOM % 30000))
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        : >"$dir/display"
        Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
            3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
        xvfb=$!
        # Ready once it has written the number back.
        for _ in $(seq 600); do
            if [ -s "$dir/display" ]; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.05
        done
        echo "start_xvfb: Xvfb on :$n did not start (try $try):" >&2
        tail -n 5 "$dir/xvfb.log" >&2
        end_process 10 "Xvfb on :$n" "$xvfb"
        xvfb=
    done
    echo "start_xvfb: no Xvfb started in 10 tries" >&2
    return 1
}
