#!/usr/bin/env bash
# Start-up, idle, lookup and memory figures of Mirulex beside a bare Qt window with the same
# widgets and the same words in a map in memory, measured in the same run, on a private Xvfb display with openbox, against the local web
# service. Prints one table. Needs a build (scripts/setup.sh).
# Usage: bench/startup.sh [runs] [--idle SECONDS] [--lookups N] [--first N]
#   runs       start-ups of each program, interleaved, with the launch capture off and on (21)
#   --idle     seconds of idle measured after the window has settled (30)
#   --lookups  F1 lookups of a short text, and as many dictionary lookups (40)
#   --first    start-ups that look up a dictionary entry and an article at once (5, each
#              program in turn)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
# shellcheck source=bench/figures.sh
source "$root/bench/figures.sh"
# shellcheck source=bench/program_setup.sh
source "$root/bench/program_setup.sh"

runs=21 idle=30 lookups=40 first=5
while (($#)); do
    case $1 in
        --idle) idle=$2; shift 2 ;;
        --lookups) lookups=$2; shift 2 ;;
        --first) first=$2; shift 2 ;;
        *[!0-9]* | '') echo "usage: $0 [runs] [--idle SECONDS] [--lookups N] [--first N]" >&2; exit 2 ;;
        *) runs=$1; shift ;;
    esac
done

# A display, settings, config and runtime folders of its own, never the user's.
if [[ -z ${MIRULEX_BENCH_DISPLAY:-} ]]; then
    export MIRULEX_BENCH_DISPLAY=1
    exec "$root/tests/support/isolated.sh" "$root/tests/support/with-x11.sh" \
        "$0" "$runs" --idle "$idle" --lookups "$lookups" --first "$first"
fi

observer="$build/bench/mirulex-bench-observer"
bare="$build/bench/mirulex-bench-bare-window"
scratch_folder mirulex-bench

start_service "$scratch/service.out" "$build/libexec/mirulex/mirulex-local-service" \
    --port 0 --demo || { echo "the local service did not start" >&2; exit 1; }

app="$scratch/mirulex"
copy_program "$app"
mirulex="$app/bin/mirulex"

# observe OUT BOOT [observer options] -- program: one run, its figures appended to OUT. The
# settings are written before every start, so that each one reads the same. The service is the
# program's own, as with the default settings: a lookup checks who listens there, as a user's does.
observe() {
    local out=$1 boot=$2
    shift 2
    program_settings "$boot" "$base" >"$app/bin/setting.ini"
    if ! "$observer" "$@" >>"$out" 2>>"$scratch/log"; then
        echo "startup.sh: a run failed: $*" >&2
        tail -n 20 "$scratch/log" >&2
        exit 1
    fi
}

# exec to the first full frame, each program in turn and the order swapped every run.
startups() {
    local boot=$1 tag=$2 front=${3:-}
    for ((run = 0; run < runs; run++)); do
        local order=(mirulex bare)
        ((run % 2)) && order=(bare mirulex)
        for program in "${order[@]}"; do
            # The capture reads the window in front and the one under the mouse.
            [[ -n $front ]] && xdotool windowactivate --sync "$front" mousemove --window "$front" 20 10
            local command=$mirulex
            [[ $program == bare ]] && command=$bare
            observe "$scratch/$tag.$program" "$boot" -- "$command"
        done
    done
}

startups 0 start
# A plain window in front, whose title the capture takes when Ctrl+C copies nothing.
xmessage -title cat -geometry +400+300 "launch capture" &
xmessage_pid=$!
front=$(xdotool search --sync --onlyvisible --name "^cat$" | head -n1)
startups -1 capture "$front"
kill "$xmessage_pid"

observe "$scratch/idle.mirulex" 0 --idle-s "$idle" -- "$mirulex"
observe "$scratch/idle.bare" 0 --idle-s "$idle" -- "$bare"

# The first tab's page for a short text, which the program fetches itself and shows in the
# text pane, and the same lookups in the floor, which answers from a map in memory; in two
# halves, so that each program's lookups are spread over the run.
half=$(((lookups + 1) / 2))
for round in 1 2; do
    observe "$scratch/lookup" 0 --lookups "$half" --texts cat,dog \
        --service-prefix "$base/world/english/?wb_lp=ENJA&before=" -- "$mirulex"
    observe "$scratch/lookup.bare" 0 --lookups "$half" --texts cat,dog -- "$bare"
done

# The first result after start: paste a word and press the dictionary (F9) or the
# encyclopedia (F11) tab as soon as the window takes keys; the floor shows its entry at once.
for ((run = 0; run < first; run++)); do
    for program in mirulex bare; do
        command=$mirulex
        [[ $program == bare ]] && command=$bare
        printf %s 猫 | xclip -selection clipboard
        observe "$scratch/dictionary.$program" 0 --paste-key F9 --result-quiet-ms 1000 -- "$command"
    done
    printf %s 東京 | xclip -selection clipboard
    observe "$scratch/encyclopedia" 0 --paste-key F11 --result-quiet-ms 1000 -- "$mirulex"
done

# Later dictionary lookups, pasted, and then the memory of every process that took part: the
# program's own and the service it asks.
for round in 1 2; do
    observe "$scratch/entries.mirulex.$round" 0 --lookups "$half" --lookup-key F9 --paste-texts \
        --texts 猫,犬 --service-prefix "$base/dsearch?enc=UTF-8&stype=0&dtype=0&p=" \
        --memory --also-pid "$service_pid" -- "$mirulex"
    observe "$scratch/entries.bare.$round" 0 --lookups "$half" --lookup-key F9 --paste-texts \
        --texts 猫,犬 --memory -- "$bare"
done
cat "$scratch"/entries.mirulex.* >"$scratch/entries.mirulex"
cat "$scratch"/entries.bare.* >"$scratch/entries.bare"

# The table.
row() { printf '| %s | %s | %s | %s |\n' "$@"; }
frame_row() {
    local tag=$1 label=$2 m b
    read -r m m_min m_max < <(values frame_ms "$scratch/$tag.mirulex" | spread)
    read -r b b_min b_max < <(values frame_ms "$scratch/$tag.bare" | spread)
    row "exec to first painted frame, $label (n=$runs, median [min-max])" \
        "$m ms [$m_min-$m_max]" "$b ms [$b_min-$b_max]" "$(ratio "$m" "$b")"
    row "windows mapped during start-up, $label (most)" \
        "$(values windows "$scratch/$tag.mirulex" | sort -n | tail -n1 | cut -d. -f1)" \
        "$(values windows "$scratch/$tag.bare" | sort -n | tail -n1 | cut -d. -f1)" ""
}
idle_figure() { values "$1" "$scratch/idle.$2"; }

echo "Mirulex against a bare Qt window, $(date -u '+%F %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row "Figure" "Mirulex" "bare window" "ratio"
row "---" "---" "---" "---"
frame_row start "launch capture off"
frame_row capture "launch capture on"
rss_m=$(idle_figure rss_kib mirulex) pss_m=$(idle_figure pss_kib mirulex)
rss_b=$(idle_figure rss_kib bare) pss_b=$(idle_figure pss_kib bare)
row "idle main process RSS / PSS" "$(mib "$rss_m") / $(mib "$pss_m") MiB" \
    "$(mib "$rss_b") / $(mib "$pss_b") MiB" "$(ratio "$rss_m" "$rss_b") / $(ratio "$pss_m" "$pss_b")"
row "processes at idle" "$(idle_figure processes mirulex | cut -d. -f1)" \
    "$(idle_figure processes bare | cut -d. -f1)" ""
cpu_m=$(idle_figure idle_cpu_ms_per_30s mirulex) cpu_b=$(idle_figure idle_cpu_ms_per_30s bare)
wake_m=$(idle_figure wakeups_per_s mirulex) wake_b=$(idle_figure wakeups_per_s bare)
row "idle CPU per 30 s, all processes (measured over $idle s)" \
    "$(printf %.0f "$cpu_m") ms" "$(printf %.0f "$cpu_b") ms" "$(ratio "$cpu_m" "$cpu_b")"
row "idle wakeups per second (context switches of all threads)" \
    "$(printf %.1f "$wake_m")" "$(printf %.1f "$wake_b")" "$(ratio "$wake_m" "$wake_b")"
paste -d' ' <(values lookup_ms "$scratch/lookup") <(values service_ms "$scratch/lookup") |
    awk '{ printf "%.3f\n", $1 - $2 }' >"$scratch/overhead"
service_p50=$(values service_ms "$scratch/lookup" | percentile 50)
service_p95=$(values service_ms "$scratch/lookup" | percentile 95)
# pair NAME FILE_M FILE_B LABEL: p50 / p95 of a figure of each program, and the ratio of p50s.
pair() {
    local name=$1 m=$2 b=$3 label=$4
    local m50 m95 b50 b95
    m50=$(values "$name" "$m" | percentile 50) m95=$(values "$name" "$m" | percentile 95)
    b50=$(values "$name" "$b" | percentile 50) b95=$(values "$name" "$b" | percentile 95)
    row "$label" "$m50 / $m95 ms" "$b50 / $b95 ms" "$(ratio "$m50" "$b50")"
}
pair lookup_ms "$scratch/lookup" "$scratch/lookup.bare" \
    "F1 lookup, key to result drawn (n=$((2 * half)), p50 / p95)"
row "F1 lookup minus the service's own time (n=$((2 * half)), p50 / p95)" \
    "$(percentile 50 <"$scratch/overhead") / $(percentile 95 <"$scratch/overhead") ms" "" \
    "service $service_p50 / $service_p95 ms"
read -r m m_min m_max < <(values result_ms "$scratch/dictionary.mirulex" | spread)
read -r b b_min b_max < <(values result_ms "$scratch/dictionary.bare" | spread)
row "first 国語辞書 result: exec to result painted (n=$first, median [min-max])" \
    "$m ms [$m_min-$m_max]" "$b ms [$b_min-$b_max]" "$(ratio "$m" "$b")"
# As a user (and a peer's figure) counts it: from the keys, once the window is up.
read -r m m_min m_max < <(values first_lookup_ms "$scratch/dictionary.mirulex" | spread)
read -r b b_min b_max < <(values first_lookup_ms "$scratch/dictionary.bare" | spread)
row "first 国語辞書 lookup after start: keys to result painted (n=$first, median [min-max])" \
    "$m ms [$m_min-$m_max]" "$b ms [$b_min-$b_max]" "$(ratio "$m" "$b")"
pair lookup_ms "$scratch/entries.mirulex" "$scratch/entries.bare" \
    "later 国語辞書 lookups, key to entry drawn (n=$((2 * half)), p50 / p95)"
entry_service=$(values service_ms "$scratch/entries.mirulex" | percentile 50)
# The second run's memory: after its lookups, each program's processes and the service.
memory() { values "$1" "$scratch/entries.$2.2"; }
row "memory after 国語辞書 lookups, RSS / PSS of all processes" \
    "$(mib "$(memory all_rss_kib mirulex)") / $(mib "$(memory all_pss_kib mirulex)") MiB ($(memory all_processes mirulex | cut -d. -f1) processes)" \
    "$(mib "$(memory all_rss_kib bare)") / $(mib "$(memory all_pss_kib bare)") MiB ($(memory all_processes bare | cut -d. -f1))" \
    "$(ratio "$(memory all_rss_kib mirulex)" "$(memory all_rss_kib bare)") / $(ratio "$(memory all_pss_kib mirulex)" "$(memory all_pss_kib bare)")"
read -r m m_min m_max < <(values result_ms "$scratch/encyclopedia" | spread)
row "first encyclopedia result: exec to result painted (n=$first, median [min-max])" \
    "$m ms [$m_min-$m_max]" "" ""
echo
echo "The dictionary service answers an entry in $entry_service ms (p50), inside the lookups above."
