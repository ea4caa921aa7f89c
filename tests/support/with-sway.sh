#!/usr/bin/env bash
# Runs a command with a sway compositor of its own (wlroots, which offers the data-control
# protocol), nested in the X display of with-x11.sh so that xdotool drives its seat. sway
# refuses to run as root, so it runs as nobody, in a runtime folder of its own; WAYLAND_DISPLAY
# names its socket by path (root's clients reach it whatever its mode). Run inside with-x11.sh.
set -euo pipefail
: "${DISPLAY:?with-sway.sh runs inside with-x11.sh}"
: "${XDG_RUNTIME_DIR:?with-sway.sh needs XDG_RUNTIME_DIR (isolated.sh sets it)}"
home=$(mktemp -d)
chmod 755 "$home"
mkdir "$home/runtime"
printf 'xwayland disable\ndefault_border none\n' >"$home/config"
user=(env)
if [[ $(id -u) == 0 ]]; then
    chown nobody:nogroup "$home/runtime"
    user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$home/runtime"
"${user[@]}" env -i PATH="$PATH" HOME="$home/runtime" XDG_RUNTIME_DIR="$home/runtime" \
    DISPLAY="$DISPLAY" WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 \
    sway -c "$home/config" >"$home/log" 2>&1 &
sway=$!
cleanup() { kill "$sway" 2>/dev/null || true; wait "$sway" 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT INT TERM
socket=
for _ in $(seq 600); do
    socket=$(find "$home/runtime" -maxdepth 1 -type s -name 'wayland-*' 2>/dev/null | head -n1)
    [[ -n $socket ]] && break
    kill -0 "$sway" 2>/dev/null || { cat "$home/log" >&2; exit 1; }
    sleep 0.05
done
[[ -n $socket ]] || { echo "with-sway: sway did not start" >&2; cat "$home/log" >&2; exit 1; }
export WAYLAND_DISPLAY="$socket"
"$@"
