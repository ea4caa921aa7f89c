#!/usr/bin/env bash
# Runs a command on a private Xvfb display of its own, with a window manager, a session bus and
# the accessibility bus switched on, so that applications started by the command expose their
# widgets from the start.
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
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
dbus-run-session -- bash -c '
    wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    wmlog=$(mktemp)
    trap "rm -f \"\$wmlog\"" EXIT
    # A loaded machine may take seconds to start it, and now and then it gives up at start;
    # without it no window gets the focus.
    for _ in 1 2 3; do
        openbox >"$wmlog" 2>&1 &
        wm=$!
        for _ in $(seq 300); do
            wm_ready && break
            kill -0 "$wm" 2>/dev/null || break
            sleep 0.05
        done
        wm_ready && break
        kill "$wm" 2>/dev/null
    done
    wm_ready || { echo "with-x11: the window manager did not start:" >&2; cat "$wmlog" >&2; exit 1; }
    # Starts the accessibility bus through the session bus and switches it on, then waits for
    # its registry: the first application to start it would otherwise stall for seconds.
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true >/dev/null
    a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | tr -d " ")
    dbus-send --bus="$a11y" --print-reply=literal --reply-timeout=20000 \
        --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
        org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible \
        string:ChildCount >/dev/null
    "$@"' bash "$@"
