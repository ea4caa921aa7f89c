#!/usr/bin/env bash
# Runs a command on a private Xvfb display of its own, with a window manager and a session bus.
set -euo pipefail
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; rm -f "$displayfile"; }
trap cleanup EXIT INT TERM
for _ in $(seq 600); do
    [[ -s $displayfile ]] && break
    sleep 0.05
done
[[ -s $displayfile ]] || { echo "with-x11: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$displayfile")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
dbus-run-session -- bash -c '
    openbox >/dev/null 2>&1 &
    # A loaded machine may take seconds to start it; without it no window gets the focus.
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
        { echo "with-x11: the window manager did not start" >&2; exit 1; }
    "$@"' bash "$@"
