#!/usr/bin/env bash
# Runs a command inside a window system of its own and exits with its status:
#   with_window_system.sh x-wm COMMAND...     a real X server (Xvfb) with a window manager
#                                             (openbox), the command started once it manages
#   with_window_system.sh wayland COMMAND...  a headless Wayland compositor (Weston); with
#                                             VEXILDA_WESTON_DEBUG=1, with its protocol record
#                                             (--debug, for weston-debug)
# Both take clients of any user: the tests start the program as an unprivileged user too. The
# only place the project starts a headless Weston.
set -euo pipefail
kind=$1
shift
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT

case "$kind" in
x-wm)
    # openbox runs the command once it manages the screen, and ends with it; the command's output
    # is shown when it has ended.
    printf '#!/bin/sh\n"$@" >%s/out 2>%s/err\necho $? > %s/status\nopenbox --exit\n' \
        "$run" "$run" "$run" >"$run/then"
    chmod +x "$run/then"
    export QT_QPA_PLATFORM=xcb
    xvfb-run -a -s "-screen 0 1280x1024x24 -ac" \
        openbox --startup "$run/then $(printf '%q ' "$@")" >/dev/null 2>&1 || true
    [[ -f "$run/status" ]] || { echo "with_window_system.sh: openbox did not run the command" >&2; exit 1; }
    cat "$run/out"
    cat "$run/err" >&2
    exit "$(cat "$run/status")"
    ;;
wayland)
    chmod 711 "$run"
    debug=()
    [[ "${VEXILDA_WESTON_DEBUG:-}" == 1 ]] && debug=(--debug)
    XDG_RUNTIME_DIR=$run weston --backend=headless-backend.so --socket=wayland-test \
        --width=1280 --height=1024 --idle-time=0 "${debug[@]}" >"$run/weston.log" 2>&1 &
    weston=$!
    for _ in $(seq 100); do [[ -S "$run/wayland-test" ]] && break; sleep 0.1; done
    [[ -S "$run/wayland-test" ]] || { cat "$run/weston.log" >&2; exit 1; }
    chmod 666 "$run/wayland-test"
    status=0
    env -u DISPLAY XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$run/wayland-test" \
        QT_QPA_PLATFORM=wayland "$@" || status=$?
    kill "$weston"
    exit $status
    ;;
*)
    echo "usage: with_window_system.sh x-wm|wayland COMMAND..." >&2
    exit 2
    ;;
esac
