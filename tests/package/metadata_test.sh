#!/usr/bin/env bash
# The desktop entry and the AppStream metadata validate without warnings: each file alone (the
# metadata with and without a screenshot), and the installed tree as a whole, with its icon.
# usage: metadata_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build=$2
scratch=${MIRULEX_TEST_SCRATCH:?run through isolated.sh}
failed=0

check() {
    local what=$1
    shift
    local out
    if ! out=$("$@" 2>&1) || grep -q '^[EW]:\|warning\|error' <<<"$out"; then
        echo "FAIL: $what"
        echo "$out"
        failed=1
    else
        echo "ok: $what"
    fi
}

# desktop-file-validate reports warnings but still succeeds, so any output is a failure.
desktop_file_quiet() {
    local out
    out=$(desktop-file-validate "$1" 2>&1)
    [[ -z $out ]] || { echo "$out"; return 1; }
}

check "desktop entry" desktop_file_quiet "$source_dir/data/org.mirulex.Mirulex.desktop"
check "metadata as built" appstreamcli validate --no-net --pedantic \
    "$build/share/metainfo/org.mirulex.Mirulex.metainfo.xml"

with_shot="$scratch/with-screenshot/org.mirulex.Mirulex.metainfo.xml"
cmake -DOUTPUT="$with_shot" -DPROJECT_VERSION=0.0.0 \
    -DMIRULEX_SCREENSHOT_URL=https://screenshots.invalid/mirulex-window.png \
    -P "$source_dir/data/metainfo.cmake"
check "metadata with a screenshot" appstreamcli validate --no-net --pedantic "$with_shot"
grep -q '<image type="source" width="487" height="216">https://screenshots.invalid/' "$with_shot" ||
    { echo "FAIL: the screenshot address is not in the metadata"; failed=1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check "installed tree" appstreamcli validate-tree --no-net --pedantic "$scratch/prefix"

exit $failed
