#!/usr/bin/env bash
# Builds Mirulex, starts the local web service on its default port, and opens the window.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
port="${MIRULEX_SERVICE_PORT:-47810}"
"$root/scripts/setup.sh"

# At start Mirulex copies the selection of the window in front by pressing Ctrl+C there; when
# that window is this terminal, the key must not interrupt the program or its service. Both run
# in sessions of their own, and this script ends when the window closes.
trap '' INT
service_pid=""
if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    setsid "$build/libexec/mirulex/mirulex-local-service" --port "$port" &
    service_pid=$!
    trap '[[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null' EXIT
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.1
    done
    echo "run: local web service on http://127.0.0.1:$port"
fi
setsid "$build/bin/mirulex" &
wait $!
