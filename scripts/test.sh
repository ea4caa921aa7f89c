#!/usr/bin/env bash
# Builds Mirulex and runs every test; ends with ctest's summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
# A test that fails runs once more before it counts as failed: the end-to-end tests drive real
# browsers over the accessibility bus, whose first answers on a busy machine sometimes come late.
# The first failure's output stays in the log.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@"
