#!/bin/sh
# Builds, with clang in trees of their own under OUT, the offline index's tests under
# ThreadSanitizer and the fuzz targets of the offline readers and the request decoding under
# AddressSanitizer, and runs them: the tests once, each fuzz target for SECONDS from its seeds.
# Exits 77 (skipped) without clang.
#   sanitizer-checks.sh SOURCE OUT [SECONDS]
set -eu
source=$1
out=$2
seconds=${3:-15}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "no clang++: the sanitizer checks need it"
    exit 77
fi
jobs=${MIRULEX_SANITIZER_JOBS:-3}

configure() {
    cmake -S "$source" -B "$1" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRULEX_SANITIZE="$2" >"$1.configure.log" 2>&1 ||
        { cat "$1.configure.log"; exit 1; }
}

mkdir -p "$out"
configure "$out/thread" thread
ninja -C "$out/thread" -j "$jobs" offline_index_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$source/tests/support/tsan.supp" \
    "$out/thread/tests/unit/offline_index_test"

configure "$out/fuzz" "address,undefined,fuzzer-no-link"
ninja -C "$out/fuzz" -j "$jobs" fuzz_targets
corpus=$(mktemp -d "${TMPDIR:-/tmp}/mirulex-fuzz.XXXXXX")
trap 'rm -rf "$corpus"' EXIT INT TERM
for target in index_file edict dictd request_decoding; do
    mkdir -p "$corpus/$target"
    if [ -d "$source/tests/fuzz/corpus/$target" ]; then
        cp "$source/tests/fuzz/corpus/$target/"* "$corpus/$target/"
    fi
done
"$out/fuzz/tests/fuzz/index_seed" "$corpus/index_file/seed"
for target in index_file edict dictd request_decoding; do
    echo "fuzzing the $target reader for $seconds s"
    log="$out/fuzz/$target.log"
    if ! UBSAN_OPTIONS=halt_on_error=1 "$out/fuzz/tests/fuzz/${target}_fuzz" \
        -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$out/fuzz/$target-" "$corpus/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        exit 1
    fi
    tail -n 6 "$log"
done
