#!/usr/bin/env bash
# settings-programs.sh ZANTOR: the real clock under a window manager, traced
# for the programs it runs. 地域 and 日付と時刻 start the first settings
# program found on the path, with its arguments, and try no other; with
# none on the path no program is tried and the clock says so at once.
set -euo pipefail
zantor=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e-window/common.sh"

if ! strace -f -qq -e trace=execve -o /dev/null true 2>/dev/null; then
    echo "SKIP: strace cannot trace here"
    exit 77
fi

tmp=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && stop
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- clock's output:" >&2
    cat "$tmp/zantor.log" >&2 || true
    echo "--- programs run:" >&2
    grep -h execve "$tmp"/trace.* >&2 || true
    exit 1
}

# A folder of programs: systemsettings (second in both lists) logs how it
# was started; gnome-control-center is there but may not be run.
mkdir -p "$tmp/bin" "$tmp/none"
cat >"$tmp/bin/systemsettings" <<SCRIPT
#!/bin/sh
echo "\$*" >>"$tmp/ran"
SCRIPT
chmod 755 "$tmp/bin/systemsettings"
printf '#!/bin/sh\necho wrong >>"%s/ran"\n' "$tmp" >"$tmp/bin/gnome-control-center"
chmod 644 "$tmp/bin/gnome-control-center"

# The programs the clock and its children ran or tried, after the clock
# itself; the session bus's launcher, which a library of the desktop tries,
# left aside.
started() {
    grep -h 'execve(' "$tmp"/trace.* | grep -v "execve(\"$zantor\"" | grep -v dbus-launch |
        sed -E 's/^[^"]*execve\(("[^"]*")[^[]*\[([^]]*)\].*/\1 [\2]/'
}

# run PATH KEYS...: starts the clock with PATH, opens 設定 and presses KEYS.
run() {
    local path=$1
    shift
    rm -f "$tmp"/trace.* "$tmp/ran"
    export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
    rm -rf "$HOME" "$XDG_CONFIG_HOME"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME"
    strace -f -qq -s 500 -e trace=execve -ff -o "$tmp/trace" -E PATH="$path" "$zantor" \
        >"$tmp/zantor.log" 2>&1 &
    pid=$!
    find_window() {
        wid=$(xdotool search --onlyvisible --name '^Ｖｅｌｍｏｒａ$' 2>/dev/null | head -n1)
        [ -n "$wid" ]
    }
    within 60 find_window || fail "the clock's window did not appear"
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid"
    xdotool key --clearmodifiers alt+s
    sleep 0.3
    for k in "$@"; do
        xdotool key --clearmodifiers "$k"
        sleep 0.1
    done
}
stop() {
    # The clock first: strace leaves a tracee it lets go of running.
    kill "$(xdotool getwindowpid "$wid")" 2>/dev/null || true
    end_processes $pid
    pid=
}

# A message box of the clock: a second window with the clock's title.
message_shown() { [ "$(xdotool search --onlyvisible --name '^Ｖｅｌｍｏｒａ$' | wc -l)" -ge 2 ]; }
ran_is() { [ -f "$tmp/ran" ] && [ "$(cat "$tmp/ran")" = "$1" ]; }

for item in 地域:4:region:kcm_regionandlang 日付と時刻:5:datetime:kcm_clock; do
    IFS=: read -r name downs _ argument <<<"$item"
    keys=()
    for _ in $(seq "$downs"); do keys+=(Down); done

    run "$tmp/bin" "${keys[@]}" Return
    within 20 ran_is "$argument" || fail "$name: systemsettings was not run with $argument: $(cat "$tmp/ran" 2>/dev/null)"
    message_shown && fail "$name: a message although a program was started"
    want="\"$tmp/bin/systemsettings\" [\"$tmp/bin/systemsettings\", \"$argument\"]"
    [ "$(started | sed -n 1p)" = "$want" ] || fail "$name: first program run: $(started | sed -n 1p), want $want"
    [ "$(started | wc -l)" -eq 1 ] || fail "$name: other programs tried: $(started)"
    stop

    run "$tmp/none" "${keys[@]}" Return
    within 10 message_shown || fail "$name: no message with no program on the path"
    [ -z "$(started)" ] || fail "$name: programs tried with none on the path: $(started)"
    stop
    echo "ok: $name"
done
