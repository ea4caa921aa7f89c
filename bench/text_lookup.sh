#!/usr/bin/env bash
# Text-pane lookups alone: F1 (English to Japanese) in Mirulex beside the same key in the Qt
# floor (a bare Qt window with the same widgets and the same words in a map in memory), rounds
# interleaved in one run on a private Xvfb display with openbox, from the key pressed to the
# result drawn. Mirulex asks its local service over the offline index, set as its own service
# (LocalService), so that each lookup takes the path a user's does, the check of who listens
# included. Prints p50 / p95 of each, their ratio, and the service's own time. By hand only.
# usage: bench/text_lookup.sh [rounds] [--lookups N] [--pause-ms N] [--before BUILD]
#   rounds     rounds of each program, in turn (4)
#   --lookups  lookups per round (12)
#   --pause-ms the wait between typing a text and the key (250); past 1000 every lookup comes
#              after more than a second of idle, as at a user's pace
#   --before   the build folder of an earlier Mirulex, measured in the same rounds with its own
#              service, to compare a change with what it replaces
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
# shellcheck source=bench/figures.sh
source "$root/bench/figures.sh"
# shellcheck source=bench/program_setup.sh
source "$root/bench/program_setup.sh"

rounds=4 lookups=12 pause=250 before=""
while (($#)); do
    case $1 in
        --lookups) lookups=$2; shift 2 ;;
        --pause-ms) pause=$2; shift 2 ;;
        --before) before=$(cd "$2" && pwd); shift 2 ;;
        *[!0-9]* | '') echo "usage: $0 [rounds] [--lookups N] [--pause-ms N] [--before BUILD]" >&2; exit 2 ;;
        *) rounds=$1; shift ;;
    esac
done

if [[ -z ${MIRULEX_BENCH_DISPLAY:-} ]]; then
    export MIRULEX_BENCH_DISPLAY=1
    exec "$root/tests/support/isolated.sh" "$root/tests/support/with-x11.sh" \
        "$0" "$rounds" --lookups "$lookups" --pause-ms "$pause" ${before:+--before "$before"}
fi

observer="$build/bench/mirulex-bench-observer"
bare="$build/bench/mirulex-bench-bare-window"
service="$build/libexec/mirulex/mirulex-local-service"
scratch_folder mirulex-text-lookup

start_bench_service text_lookup.sh
app="$scratch/mirulex"
copy_program "$app"
program_settings 0 "$base" >"$app/bin/setting.ini"
programs=(mirulex bare)
if [[ -n $before ]]; then
    # The earlier build's own service, so that a change to the service is compared too.
    own_pid=$service_pid own_base=$base
    before_service="$before/libexec/mirulex/mirulex-local-service"
    "$before_service" --build-index --index "$scratch/before.index" 2>>"$scratch/log"
    start_service "$scratch/before-service.out" "$before_service" --port 0 \
        --index "$scratch/before.index" 2>>"$scratch/log" ||
        { echo "text_lookup.sh: the earlier service did not start" >&2; exit 1; }
    before_pid=$service_pid before_base=$base
    service_pid=$own_pid base=$own_base
    trap 'kill "$before_pid" 2>/dev/null; remove_scratch' EXIT
    build=$before copy_program "$scratch/before"
    program_settings 0 "$before_base" >"$scratch/before/bin/setting.ini"
    programs+=(before)
fi


# Each round in another order, so that no program always follows the same one.
for ((round = 0; round < rounds; round++)); do
    for ((at = 0; at < ${#programs[@]}; at++)); do
        program=${programs[(at + round) % ${#programs[@]}]}
        case $program in
            mirulex | before)
                observe_run "$scratch/lookups.$program" --lookups "$lookups" --texts cat,dog --pause-ms "$pause" \
                    --service-prefix "$base/world/english/?wb_lp=ENJA&before=" \
                    -- "$scratch/$program/bin/mirulex" ;;
            bare) observe_run "$scratch/lookups.bare" --lookups "$lookups" --texts cat,dog --pause-ms "$pause" \
                -- "$bare" ;;
        esac
    done
done

n=$((rounds * lookups))
b50=$(values lookup_ms "$scratch/lookups.bare" | percentile 50)
b95=$(values lookup_ms "$scratch/lookups.bare" | percentile 95)
echo "F1 lookups, key to result drawn, ${pause} ms pause after typing, $(date -u '+%F %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '| %s | %s | %s |\n' "English→Japanese lookup (n=$n each)" "p50 / p95" "to the Qt floor" \
    "---" "---" "---" "Qt floor" "$b50 / $b95 ms" ""
for program in "${programs[@]}"; do
    [[ $program == bare ]] && continue
    m50=$(values lookup_ms "$scratch/lookups.$program" | percentile 50)
    m95=$(values lookup_ms "$scratch/lookups.$program" | percentile 95)
    label=Mirulex
    [[ $program == before ]] && label="Mirulex of $before"
    printf '| %s | %s | %s |\n' "$label" "$m50 / $m95 ms" "$(ratio "$m50" "$b50") / $(ratio "$m95" "$b95")"
done
echo
echo "The service answers a word in $(values service_ms "$scratch/lookups.mirulex" | percentile 50) ms (p50, a new connection of its own), inside Mirulex's lookups above."
