#!/usr/bin/env bash
# Runs a command with a weston compositor of its own, nested in the X display of with-x11.sh,
# so that xdotool drives its seat; WAYLAND_DISPLAY names it, and MIRULEX_TEST_XWAYLAND the X
# display of its Xwayland. Run inside with-x11.sh.
set -euo pipefail
: "${DISPLAY:?with-weston.sh runs inside with-x11.sh}"
: "${XDG_RUNTIME_DIR:?with-weston.sh needs XDG_RUNTIME_DIR (isolated.sh sets it)}"
socket="mirulex-test-weston"
log=$(mktemp)
weston --backend=x11-backend.so --socket="$socket" --xwayland --width=1000 --height=700 \
    --idle-time=0 >"$log" 2>&1 &
weston=$!
cleanup() { kill "$weston" 2>/dev/null || true; rm -f "$log"; }
trap cleanup EXIT INT TERM
for _ in $(seq 600); do
    [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
    kill -0 "$weston" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.05
done
[[ -S $XDG_RUNTIME_DIR/$socket ]] || { echo "with-weston: weston did not start" >&2; exit 1; }
for _ in $(seq 600); do
    grep -q "xserver listening on display" "$log" && break
    sleep 0.05
done
xwayland=$(grep -o "xserver listening on display :[0-9]*" "$log" | grep -o ":[0-9]*$" || true)
[[ -n $xwayland ]] || { echo "with-weston: Xwayland did not start" >&2; exit 1; }
export WAYLAND_DISPLAY="$socket" MIRULEX_TEST_XWAYLAND="$xwayland"
"$@"
