#!/usr/bin/env bash
# Prints how long Mirulex takes from launch until its window is mapped on an X display, over
# several runs, against the local web service. Needs a build (scripts/setup.sh).
# Usage: bench/window_startup.sh [runs]   (starts its own Xvfb when DISPLAY is unset)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
runs="${1:-10}"

if [[ -z "${DISPLAY:-}" ]]; then
    exec "$root/tests/support/with-x11.sh" "$0" "$runs"
fi

scratch=$(mktemp -d)
service_pid=""
app_pid=""
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

"$build/libexec/mirulex/mirulex-local-service" --port 0 >"$scratch/service.out" &
service_pid=$!
for _ in $(seq 100); do grep -q listening "$scratch/service.out" 2>/dev/null && break; sleep 0.05; done
base=$(sed -n 's/^listening on //p' "$scratch/service.out")

# A copy of the program in a folder of its own keeps its settings file away from the build's.
mkdir -p "$scratch/app"
cp "$build/bin/mirulex" "$scratch/app/"
printf '[Dictionary]\nBoot=0\nActivate=0\n[Services]\nTranslation=%s\nDictionary=%s\nLanguageIdentification=%s\nEncyclopedia=%s\n' \
    "$base" "$base" "$base" "$base" >"$scratch/app/setting.ini"

times=()
for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$scratch/app/mirulex" >/dev/null 2>&1 &
    app_pid=$!
    # xdotool's own --sync polls only twice a second; poll more finely.
    until xdotool search --onlyvisible --pid "$app_pid" --name '^Mirulex' >/dev/null 2>&1; do
        sleep 0.005
    done
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
echo "window startup over $runs runs: median ${median} ms, min $(echo "$sorted" | head -1) ms, max $(echo "$sorted" | tail -1) ms"
