#!/usr/bin/env bash
# Builds Mirulex and runs every test, the end-to-end ones (label x11) last; ends with ctest's summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
jobs="$(nproc)"
status=0
# Everything but the end-to-end tests counts at its first run: a flaky unit test must fail.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE x11 "$@" || status=$?
# An end-to-end test that fails runs once more before it counts as failed: these tests drive
# real browsers over the accessibility bus, whose first answers on a busy machine sometimes come
# late. The first failure's output stays in the log.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -L x11 --repeat until-pass:2 "$@" ||
    status=$?
exit "$status"
