#!/usr/bin/env bash
# Runs a command on a session bus of its own whose accessibility bus says assistive technology is
# enabled (org.a11y.Status IsEnabled), as a desktop with a screen reader does; exits with its
# status. With --off, the bus says it is not, as before a screen reader starts.
#   with_assistive_technology.sh [--off] COMMAND...
set -euo pipefail
if [[ -z "${VEXILDA_OWN_SESSION_BUS:-}" ]]; then
    export VEXILDA_OWN_SESSION_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi
enabled=true
if [[ "${1:-}" == --off ]]; then
    enabled=false
    shift
fi
# The launcher's setting in memory: it would start from the user's desktop setting
# (toolkit-accessibility) and write every change back to it.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
done
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<$enabled>" >/dev/null
VEXILDA_ASSISTIVE_TECHNOLOGY=$([[ $enabled == true ]] && echo 1 || echo off) "$@"
