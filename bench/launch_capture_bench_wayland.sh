#!/usr/bin/env bash
# Prints what the launch capture costs on sway, native Wayland, nested in a private Xvfb display
# with the accessibility bus: a selection taken through the bus, through the primary selection
# and by Ctrl+C through the virtual keyboard, against the bare window's first frame measured in
# the same run. Needs a build (scripts/setup.sh). Takes about a minute with the default 15 runs.
#   bench/launch_capture_bench_wayland.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
exec "$root/tests/support/isolated.sh" "$root/tests/support/with-x11.sh" \
    "$root/tests/support/with-compositor.sh" sway "$build/bench/launch_capture_bench_wayland" "$@"
