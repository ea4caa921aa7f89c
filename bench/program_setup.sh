# Sourced by the benchmarks that start Mirulex: a scratch folder, the local service it asks, and
# a copy of the program from the build ($build) to start.

# scratch_folder NAME: sets scratch to a new temporary folder, removed at exit together with the
# service that start_service started.
scratch_folder() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    service_pid=""
    trap remove_scratch EXIT
}
remove_scratch() {
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null
    rm -rf "$scratch"
}

# start_service OUT COMMAND...: starts the service in the background with its output in OUT, and
# sets service_pid, and base to the address it listens on. Fails when it never says one.
start_service() {
    local out=$1
    shift
    "$@" >"$out" &
    service_pid=$!
    local _
    for _ in $(seq 100); do grep -q listening "$out" 2>/dev/null && break; sleep 0.05; done
    base=$(sed -n 's/^listening on //p' "$out")
    [[ -n $base ]]
}

# program_settings BOOT ADDRESS: the program's settings file, the launch capture on (1) or off
# (0), the window neither activated nor placed at the mouse, and every service at ADDRESS.
program_settings() {
    printf '[Dictionary]\nBoot=%s\nActivate=0\nMousePos=0\n[Services]\n' "$1"
    for service in Translation Dictionary LanguageIdentification Encyclopedia LocalService; do
        printf '%s=%s\n' "$service" "$2"
    done
}

# copy_program DIR: a copy of the program in DIR/bin, whose folder holds its own settings file;
# the rest of the build's installed layout (libexec/mirulex/ with the program's helpers and
# modules, share/) is linked beside it, where the program looks for its parts.
copy_program() {
    mkdir -p "$1/bin"
    cp "$build/bin/mirulex" "$1/bin/"
    local folder
    for folder in libexec share; do
        if [[ -d $build/$folder ]]; then ln -s "$build/$folder" "$1/$folder"; fi
    done
}

# start_bench_service NAME: the offline index built in the scratch folder and the build's local
# service started on it (its address in $base); NAME says who failed.
start_bench_service() {
    "$service" --build-index --index "$scratch/mirulex.index" 2>>"$scratch/log"
    start_service "$scratch/service.out" "$service" --port 0 --index "$scratch/mirulex.index" \
        2>>"$scratch/log" || { echo "$1: the local service did not start" >&2; exit 1; }
}

# observe_run OUT [observer options] -- program: one start watched by the observer, its figures
# appended to OUT; a failed run ends the benchmark with the log's end.
observe_run() {
    local out=$1
    shift
    if ! "$observer" "$@" >>"$out" 2>>"$scratch/log"; then
        echo "${0##*/}: a run failed: $*" >&2
        tail -n 20 "$scratch/log" >&2
        exit 1
    fi
}
