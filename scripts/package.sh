#!/usr/bin/env bash
# Builds the Debian packages of Mirulex (the program, and its browser module) with CPack and
# checks them with lintian.
# usage: scripts/package.sh [--no-build] [OUTPUT_DIR]   (default OUTPUT_DIR: build/package)
# --no-build packages the build tree as it stands, without the set-up and build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
if [[ ${1:-} == --no-build ]]; then
    shift
else
    "$root/scripts/setup.sh"
fi
out="$(mkdir -p "${1:-$build/package}" && cd "${1:-$build/package}" && pwd)"

rm -f "$out"/mirulex_*.deb "$out"/mirulex-browser_*.deb
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    exit 1
fi
debs=("$out"/mirulex_*.deb "$out"/mirulex-browser_*.deb)
lintian --fail-on error --display-info --no-tag-display-limit "${debs[@]}"
printf 'package: %s\n' "${debs[@]}"
