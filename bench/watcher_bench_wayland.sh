#!/usr/bin/env bash
# Prints what one tick of the selection watcher costs on Wayland (weston nested in a private
# Xvfb display, with the accessibility bus), against a floor measured in the same run. Needs a
# build (scripts/setup.sh). Takes about half a minute.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
exec "$root/tests/support/isolated.sh" "$root/tests/support/with-x11.sh" \
    "$root/tests/support/with-weston.sh" "$build/bench/watcher_bench_wayland" "$@"
