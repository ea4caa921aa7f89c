#!/usr/bin/env bash
# Takes docs/mirulex-window.png, the picture of the window in the README and the AppStream
# metadata: the built program on a private X display, translating a typed word through the
# local service on a free port.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
if [[ -z ${DISPLAY:-} ]]; then
    exec "$root/tests/support/with-x11.sh" "$0" "$@"
fi

scratch=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
mkdir -p "$scratch/app" "$scratch/runtime" && chmod 700 "$scratch/runtime"

# The offline dictionaries answer. Their index is built first (a few seconds, once): a service
# still building it answers with a page saying so.
"$build/libexec/mirulex/mirulex-local-service" --build-index
"$build/libexec/mirulex/mirulex-local-service" --port 0 >"$scratch/service.log" &
pids+=($!)
for _ in $(seq 300); do
    url=$(sed -n 's/^listening on //p' "$scratch/service.log")
    [[ -n $url ]] && break
    sleep 0.1
done
{
    printf '[Dictionary]\nBoot=0\nActivate=0\nMousePos=0\n[Services]\n'
    for service in Translation Dictionary LanguageIdentification Encyclopedia; do
        printf '%s=%s\n' "$service" "$url"
    done
} >"$scratch/app/setting.ini"
cp "$build/bin/mirulex" "$scratch/app/"
XDG_CONFIG_HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" "$scratch/app/mirulex" 2>/dev/null &
pids+=($!)

window=""
for _ in $(seq 50); do
    window=$(xdotool search --onlyvisible --name '^Mirulex' 2>/dev/null | head -n1) && break
    sleep 0.2
done
sleep 1
xdotool mousemove --window "$window" 200 20 click 1
xdotool type --delay 30 'umbrella'
xdotool mousemove --window "$window" 20 65 click 1
sleep 2
# The pointer goes where it hides nothing.
xdotool mousemove --window "$window" 300 150
sleep 0.5
import -window "$window" "$root/docs/mirulex-window.png"
echo "screenshot: $root/docs/mirulex-window.png"
