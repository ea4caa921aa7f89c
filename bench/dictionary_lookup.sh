#!/usr/bin/env bash
# Dictionary-pane lookups alone: F9 (国語辞書) in Mirulex beside the same key in the Qt floor (a
# bare Qt window with the same widgets and the entries in a map in memory), rounds interleaved in
# one run on a private Xvfb display with openbox, from the key pressed to the entry drawn, the
# words pasted as a user would. Mirulex asks its local service over the offline index. Each round
# also starts every program once more for the first entry after start. Prints p50 / p95 of the
# later entries, the median of the first ones, and their ratios to the floor. By hand only.
# usage: bench/dictionary_lookup.sh [rounds] [--lookups N] [--before BUILD]
#   rounds     rounds of each program, in turn (4)
#   --lookups  later lookups per round (12)
#   --before   the build folder of an earlier Mirulex, measured in the same rounds against the
#              same service, to compare a change with what it replaces
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
# shellcheck source=bench/figures.sh
source "$root/bench/figures.sh"
# shellcheck source=bench/program_setup.sh
source "$root/bench/program_setup.sh"

rounds=4 lookups=12 before=""
while (($#)); do
    case $1 in
        --lookups) lookups=$2; shift 2 ;;
        --before) before=$(cd "$2" && pwd); shift 2 ;;
        *[!0-9]* | '') echo "usage: $0 [rounds] [--lookups N] [--before BUILD]" >&2; exit 2 ;;
        *) rounds=$1; shift ;;
    esac
done

if [[ -z ${MIRULEX_BENCH_DISPLAY:-} ]]; then
    export MIRULEX_BENCH_DISPLAY=1
    exec "$root/tests/support/isolated.sh" "$root/tests/support/with-x11.sh" \
        "$0" "$rounds" --lookups "$lookups" ${before:+--before "$before"}
fi

observer="$build/bench/mirulex-bench-observer"
bare="$build/bench/mirulex-bench-bare-window"
service="$build/libexec/mirulex/mirulex-local-service"
scratch_folder mirulex-dictionary-lookup

start_bench_service dictionary_lookup.sh
app="$scratch/mirulex"
copy_program "$app"
program_settings 0 "$base" >"$app/bin/setting.ini"
programs=(mirulex bare)
if [[ -n $before ]]; then
    build=$before copy_program "$scratch/before"
    program_settings 0 "$base" >"$scratch/before/bin/setting.ini"
    programs+=(before)
fi


command_of() { if [[ $1 == bare ]]; then echo "$bare"; else echo "$scratch/$1/bin/mirulex"; fi; }

# Each round in another order, so that no program always follows the same one.
for ((round = 0; round < rounds; round++)); do
    for ((at = 0; at < ${#programs[@]}; at++)); do
        program=${programs[(at + round) % ${#programs[@]}]}
        observe_run "$scratch/first.$program" --lookups 1 --paste-texts --texts 猫 --lookup-key F9 \
            --result-quiet-ms 1000 -- "$(command_of "$program")"
        observe_run "$scratch/later.$program" --lookups "$lookups" --paste-texts --texts 猫,犬 \
            --lookup-key F9 -- "$(command_of "$program")"
    done
done

n=$((rounds * lookups))
first() { values lookup_ms "$scratch/first.$1" | spread | cut -d' ' -f1; }
p() { values lookup_ms "$scratch/later.$1" | percentile "$2"; }
echo "F9 lookups, key to entry drawn, $(date -u '+%F %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '| %s | %s | %s | %s |\n' "Program" "first entry after start (median of $rounds)" \
    "later entries (n=$n each), p50 / p95" "to the Qt floor, first / p50 / p95" \
    "---" "---" "---" "---"
for program in "${programs[@]}"; do
    label=Mirulex
    case $program in
        bare) label="Qt floor" ;;
        before) label="Mirulex of $before" ;;
    esac
    printf '| %s | %s ms | %s / %s ms | %s / %s / %s |\n' "$label" "$(first "$program")" \
        "$(p "$program" 50)" "$(p "$program" 95)" "$(ratio "$(first "$program")" "$(first bare)")" \
        "$(ratio "$(p "$program" 50)" "$(p bare 50)")" "$(ratio "$(p "$program" 95)" "$(p bare 95)")"
done
