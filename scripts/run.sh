#!/usr/bin/env bash
# Builds Mirulex and opens the window. The program starts its local web service itself, at the
# first lookup that needs it; the service stops after ten minutes without requests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
# The offline dictionaries' index, built here once (a few seconds) so that the first lookup
# need not wait for it; up to date, it is only checked.
"$build/libexec/mirulex/mirulex-local-service" --build-index

# At start Mirulex copies the selection of the window in front by pressing Ctrl+C there; when
# that window is this terminal, the key must not interrupt the program. It runs in a session of
# its own, and this script ends when the window closes.
trap '' INT
setsid "$build/bin/mirulex" &
wait $!
