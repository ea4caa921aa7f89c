#!/usr/bin/env bash
# Whether two builds of the service answer alike from Debian's dictionaries: each builds its own
# index and prints every record and a share of its answers (offline_answers_dump); the two
# outputs must be the same bytes. For a change of how the index is stored or read.
# usage: bench/offline_answers_same.sh BUILD_BEFORE BUILD_AFTER [EVERY]
set -euo pipefail
(($# >= 2)) || { echo "usage: $0 BUILD_BEFORE BUILD_AFTER [EVERY]" >&2; exit 2; }
every=${3:-20}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for side in before after; do
    build=$1
    shift
    "$build/bench/offline_answers_dump" "$scratch/$side.index" "$every" >"$scratch/$side.txt" \
        2>"$scratch/$side.log" || { cat "$scratch/$side.log" >&2; exit 1; }
    printf '%s: %s lines, index %s bytes\n' "$side" "$(wc -l <"$scratch/$side.txt")" \
        "$(stat -c %s "$scratch/$side.index")"
done
if cmp -s "$scratch/before.txt" "$scratch/after.txt"; then
    echo "same answers"
else
    diff "$scratch/before.txt" "$scratch/after.txt" | head -20
    echo "answers differ"
    exit 1
fi
