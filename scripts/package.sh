#!/usr/bin/env bash
# Builds the Debian package of Mirulex with CPack and checks it with lintian.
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

rm -f "$out"/mirulex_*.deb
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    exit 1
fi
deb=("$out"/mirulex_*.deb)
lintian --fail-on error --display-info --no-tag-display-limit "${deb[0]}"
echo "package: ${deb[0]}"
