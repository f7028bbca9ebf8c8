#!/usr/bin/env bash
# Starts PROGRAM on its own X server with a window manager, waits for the main window,
# checks what the desktop sees of it (title, window class), closes it through the window
# manager as the title bar's close button would, and expects exit code 0.
#
#   packaging/smoke-test.sh PROGRAM [SCREENSHOT.png]
set -euo pipefail
program=${1:?usage: smoke-test.sh PROGRAM [SCREENSHOT.png]}
program=$(realpath "$(command -v "$program")") || { echo "smoke-test: no program $1" >&2; exit 1; }
screenshot=${2:-}
title="Tarnwick 2017"
# StartupWMClass in the desktop entry; docks match windows to menu entries by it.
wm_class='"tarnwick", "tarnwick"'

work=$(mktemp -d)
chmod 700 "$work"
helpers=()
cleanup() {
    local pid
    for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${helpers[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "smoke-test: $*" >&2
    for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log"; cat "$log"; } >&2; done
    exit 1
}
wait_until() { # seconds, command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
helpers+=($!)
wait_until 15 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
helpers+=($!)
wait_until 15 wmctrl -m || fail "the window manager did not start"

(cd "$work" && exec env XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb "$program") \
    >"$work/program.log" 2>&1 &
program_pid=$!
helpers+=("$program_pid")

find_window() {
    kill -0 "$program_pid" || return 0 # ended: stop waiting
    xdotool search --onlyvisible --name "^${title}\$" | head -n 1 | grep .
}
wait_until 30 find_window || fail "no window '$title' appeared"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window appeared"
window=$(find_window)
class=$(xprop -id "$window" WM_CLASS | sed 's/^WM_CLASS(STRING) = //')
[ "$class" = "$wm_class" ] || fail "window class is $class, not $wm_class"
if [ -n "$screenshot" ]; then
    sleep 0.5
    import -frame -window "$window" "$screenshot" || echo "smoke-test: no screenshot taken" >&2
fi

wmctrl -i -c "$window"
status=0
wait_until 15 bash -c "! kill -0 $program_pid" || fail "the program did not end when its window was closed"
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with exit code $status"
echo "smoke-test: '$title' opened and closed cleanly ($program)"
