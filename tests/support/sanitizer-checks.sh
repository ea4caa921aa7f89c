#!/bin/sh
# Builds, with clang in trees of their own under OUT, the offline index's tests under
# ThreadSanitizer and the fuzz targets of the offline readers, the request decoding and the
# clipboard keeper under AddressSanitizer, and runs them: the tests once, each fuzz target for
# SECONDS from its seeds. Given the desktop tests of the ordinary build, it also runs their
# clipboard cases (the hostile requestors among them) against the keeper built with
# AddressSanitizer. The keeper's parts run on a private X display. Exits 77 (skipped) without
# clang.
#   sanitizer-checks.sh SOURCE OUT [SECONDS [DESKTOP_TEST]]
set -eu
source=$1
out=$2
seconds=${3:-15}
desktop_test=${4:-}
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
for target in index_file edict dictd request_decoding clipboard_keeper; do
    mkdir -p "$corpus/$target"
    if [ -d "$source/tests/fuzz/corpus/$target" ]; then
        cp "$source/tests/fuzz/corpus/$target/"* "$corpus/$target/"
    fi
done
"$out/fuzz/tests/fuzz/index_seed" "$corpus/index_file/seed" "$corpus/seed.edict"
fuzz() {
    echo "fuzzing $1 for $seconds s"
    log="$out/fuzz/$1.log"
    if ! UBSAN_OPTIONS=halt_on_error=1 $2 "$out/fuzz/tests/fuzz/${1}_fuzz" \
        -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$out/fuzz/$1-" "$corpus/$1" >"$log" 2>&1; then
        tail -n 60 "$log"
        exit 1
    fi
    tail -n 6 "$log"
}
for target in index_file edict dictd request_decoding; do
    fuzz "$target" ""
done
fuzz clipboard_keeper "$source/tests/support/with-x11.sh"

[ -n "$desktop_test" ] || exit 0
# The keeper's serving child writes to /dev/null, so its reports go to files. The last keeper
# ends when another program takes the clipboard, and its exit runs the leak check.
keeper="$out/fuzz/libexec/mirulex/mirulex-clipboard-keeper"
reports="$out/fuzz/keeper-reports"
rm -rf "$reports"
mkdir -p "$reports"
echo "the desktop tests' clipboard cases against the keeper built with AddressSanitizer"
MIRULEX_TEST_KEEPER=$keeper ASAN_OPTIONS="log_path=$reports/asan" \
    UBSAN_OPTIONS="halt_on_error=1 log_path=$reports/ubsan" \
    "$source/tests/support/with-x11.sh" sh -c '
        "$1" --gtest_filter="X11ClipboardTest.*:ClipboardKeeperTest.*" || exit 1
        xclip -selection clipboard -i /dev/null
        for _ in $(seq 100); do
            pgrep -f "^$2" >/dev/null || exit 0
            sleep 0.1
        done
        echo "the keeper did not end when another program took the clipboard"
        exit 1' sh "$desktop_test" "$keeper"
if [ -n "$(ls "$reports")" ]; then
    cat "$reports"/*
    exit 1
fi
