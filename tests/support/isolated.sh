#!/bin/sh
# Runs one test with settings, config, cache and state folders of its own, never the user's.
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirulex-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/state" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state"
export XDG_RUNTIME_DIR="$scratch/runtime"
export MIRULEX_TEST_SCRATCH="$scratch"
"$@"
