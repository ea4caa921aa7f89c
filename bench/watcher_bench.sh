#!/usr/bin/env bash
# Prints what the selection watcher and the drag handle's reads cost, against floors measured in
# the same run, on a private display with the accessibility bus, Firefox ESR, Chromium and a
# GTK dialog. Needs a build (scripts/setup.sh). Takes about a minute.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
exec "$root/tests/support/isolated.sh" "$root/tests/support/with-x11.sh" \
    "$build/bench/watcher_bench" "$@"
