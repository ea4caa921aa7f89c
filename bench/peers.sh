#!/usr/bin/env bash
# Mirulex beside the Qt floor (a bare Qt window with the same widgets and the same words in a map
# in memory) and the two programs a user would pick instead, GoldenDict and gjiten from Debian,
# all on the same dictionaries without any network source, interleaved in one run on a private
# Xvfb display with openbox. Each program is started and watched from outside by the observer
# (bench/observer): first full frame, and every result drawn is the window's pixels changing.
# Prints one table with the ratios to the floor and to the best peer. Installs the peers (and
# dictfmt, which converts EDICT for GoldenDict) when they are missing, so run it as root the
# first time. Needs a build (scripts/setup.sh). By hand only: never in CI.
# usage: bench/peers.sh [runs] [--lookups N]
#   runs       warm starts and first dictionary lookups of each program (9; the median counts)
#   --lookups  English-to-Japanese lookups, and as many dictionary lookups, of each (36)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
# shellcheck source=bench/figures.sh
source "$root/bench/figures.sh"
# shellcheck source=bench/program_setup.sh
source "$root/bench/program_setup.sh"

runs=9 lookups=36
while (($#)); do
    case $1 in
        --lookups) lookups=$2; shift 2 ;;
        *[!0-9]* | '') echo "usage: $0 [runs] [--lookups N]" >&2; exit 2 ;;
        *) runs=$1; shift ;;
    esac
done

if [[ -z ${MIRULEX_BENCH_DISPLAY:-} ]]; then
    missing=()
    for package in goldendict gjiten dictfmt dictzip; do
        dpkg-query -W -f '${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' ||
            missing+=("$package")
    done
    if ((${#missing[@]})); then
        [[ $(id -u) == 0 ]] || { echo "peers.sh: install ${missing[*]} first (or run as root)" >&2; exit 2; }
        DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null
    fi
    # A display, settings, config, cache and runtime folders of its own, never the user's.
    export MIRULEX_BENCH_DISPLAY=1
    exec "$root/tests/support/isolated.sh" "$root/tests/support/with-x11.sh" \
        "$0" "$runs" --lookups "$lookups"
fi

observer="$build/bench/mirulex-bench-observer"
bare="$build/bench/mirulex-bench-bare-window"
service="$build/libexec/mirulex/mirulex-local-service"
scratch_folder mirulex-peers
# The peers keep their settings under the home folder too.
export HOME="$scratch/home"
mkdir -p "$HOME"
now_ms() { date +%s%3N; }

# --- the same data for all ------------------------------------------------------------------
# Mirulex's offline index is built from EDICT and these FreeDict files; GoldenDict reads the
# same dictd files and EDICT converted with dictfmt; gjiten reads EDICT (Debian's UTF-8 copy).
dictionaries=(eng-jpn jpn-fra fra-jpn eng-fra fra-eng)
data="$scratch/dictd"
mkdir -p "$data"
for name in "${dictionaries[@]}"; do
    for part in index dict.dz; do
        ln -s "/usr/share/dictd/freedict-$name.$part" "$data/"
    done
done
# One article a line of EDICT: the written form and its reading as two headwords.
python3 - /usr/share/edict/edict <<'PY' >"$scratch/edict.c5"
import re, sys
with open(sys.argv[1], encoding="euc_jp", errors="replace") as source:
    next(source)  # the file's own description
    for line in source:
        match = re.match(r"^(\S+)(?: \[([^\]]+)\])? /(.*)/\s*$", line)
        if not match:
            continue
        word, reading, senses = match.groups()
        print("_____\n")
        print(word + (";;;" + reading if reading else ""))
        print(((word + " [" + reading + "] ") if reading else word + " ") + "; ".join(senses.split("/")))
PY
dictfmt -q --utf8 --allchars -c5 --without-headword --headword-separator ';;;' -s EDICT "$data/edict" <"$scratch/edict.c5" >/dev/null
dictzip "$data/edict.dict"

# --- first-use index builds and index sizes --------------------------------------------------
builds=()
for _ in 1 2 3; do
    rm -f "$scratch/mirulex.index"
    start=$(now_ms)
    "$service" --build-index --index "$scratch/mirulex.index" 2>/dev/null
    builds+=($(($(now_ms) - start)))
done
mirulex_build=$(printf '%s\n' "${builds[@]}" | spread | cut -d' ' -f1)
mirulex_index_bytes=$(stat -c %s "$scratch/mirulex.index")

# GoldenDict: its own default configuration, made by a first start, then pointed at the data
# alone with every network source (Wikipedia, web sites, dict servers, Forvo, programs, the
# update check) and the scan pop-up switched off.
gd_config="$XDG_CONFIG_HOME/goldendict/config"
gd_index="$XDG_CACHE_HOME/goldendict/index"
"$observer" --settle-ms 1000 -- goldendict >/dev/null 2>>"$scratch/log"
[[ -f $gd_config ]] || { echo "peers.sh: GoldenDict wrote no configuration" >&2; exit 1; }
python3 - "$gd_config" "$data" <<'PY'
import sys, xml.etree.ElementTree as tree
path, data = sys.argv[1:]
config = tree.parse(path)
top = config.getroot()
paths = top.find("paths")
for child in list(paths):
    paths.remove(child)
tree.SubElement(paths, "path", recursive="0").text = data
for group in ("mediawikis", "websites", "programs"):
    for source in top.find(group) or []:
        source.set("enabled", "0")
for server in list(top.find("dictservers") or []):
    top.find("dictservers").remove(server)
top.find("forvo").find("enable").text = "0"
preferences = top.find("preferences")
for name in ("enableScanPopup", "checkForNewReleases", "trackClipboardChanges"):
    (preferences.find(name) if preferences.find(name) is not None
     else tree.SubElement(preferences, name)).text = "0"
config.write(path, encoding="utf-8")
PY

# GoldenDict indexes the headwords at its first start with a dictionary, before its window;
# the build counts from exec until each dictionary's headword index is written and stays so.
gd_builds=()
for build_run in 1 2 3; do
    rm -rf "$gd_index"
    start=$(now_ms)
    goldendict >/dev/null 2>&1 &
    gd=$!
    count=$((${#dictionaries[@]} + 1)) last="" done_at=$start
    while (($(now_ms) - start < 60000)); do
        state=$({ find "$gd_index" -maxdepth 1 -type f ! -name '*_FTS*' -printf '%s %f\n' 2>/dev/null || true; } | sort)
        [[ $state != "$last" ]] && done_at=$(now_ms) last=$state
        (($(grep -c . <<<"$state") >= count && $(now_ms) - done_at >= 500)) && break
        sleep 0.01
    done
    gd_builds+=($((done_at - start)))
    # Its full-text index follows in the background. The last build lets it finish, for its
    # size: GoldenDict works on it in memory for up to a minute without writing anything, so it
    # counts as done once its files have stayed the same, and it has used under 50 ms of CPU
    # time (5 clock ticks), for three seconds.
    if ((build_run == 3)); then
        cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$gd/stat" 2>/dev/null || echo 0; }
        last="" since=$(now_ms) ticks=$(cpu_ticks)
        while (($(now_ms) - since < 3000 && $(now_ms) - start < 300000)); do
            sleep 0.5
            state=$(find "$gd_index" -type f -printf '%s %p\n' | sort)
            now_ticks=$(cpu_ticks)
            if [[ $state != "$last" ]] || ((now_ticks - ticks >= 5)); then
                since=$(now_ms) last=$state ticks=$now_ticks
            fi
        done
        gd_fts=$((since - start))
    fi
    kill "$gd"
    wait "$gd" 2>/dev/null || true
done
# Its full-text indexing would go on at every start that ends before it does, drawing in the
# status bar all along: the timed runs go without it, as GoldenDict's own setting allows.
python3 - "$gd_config" <<'PY'
import sys, xml.etree.ElementTree as tree
config = tree.parse(sys.argv[1])
config.getroot().find("preferences").find("fullTextSearch").find("enabled").text = "0"
config.write(sys.argv[1], encoding="utf-8")
PY
gd_build=$(printf '%s\n' "${gd_builds[@]}" | spread | cut -d' ' -f1)
gd_index_bytes=$(du -sb "$gd_index" | cut -f1)
gd_headword_bytes=$(find "$gd_index" -maxdepth 1 -type f ! -name '*_FTS*' -printf '%s\n' | awk '{ s += $1 } END { print s }')
gjiten_data_bytes=$(stat -c %s /usr/share/gjiten/dics/edict)

# --- Mirulex's service and settings ------------------------------------------------------------
start_service "$scratch/service.out" "$service" --port 0 --index "$scratch/mirulex.index" \
    2>>"$scratch/log" || { echo "peers.sh: the local service did not start" >&2; exit 1; }
app="$scratch/mirulex"
copy_program "$app"
{
    printf '[Dictionary]\nBoot=0\nActivate=0\nMousePos=0\n[Services]\n'
    for name in Translation Dictionary LanguageIdentification Encyclopedia; do
        printf '%s=%s\n' "$name" "$base"
    done
} >"$scratch/setting.ini"

# --- the programs -----------------------------------------------------------------------------
programs=(mirulex bare goldendict gjiten)
command_of() {
    case $1 in
        mirulex) echo "$app/bin/mirulex" ;;
        bare) echo "$bare" ;;
        *) echo "$1" ;;
    esac
}
# Each one's English-to-Japanese and dictionary keys, and where in its window results show.
english_key() { case $1 in mirulex | bare) echo F1 ;; *) echo Return ;; esac; }
dictionary_key() { case $1 in mirulex | bare) echo F9 ;; *) echo Return ;; esac; }
result_top() { case $1 in goldendict) echo 100 ;; gjiten) echo 300 ;; *) echo 78 ;; esac; }
# GoldenDict hands the focus to its article once it shows one; Ctrl+L gives it back to the
# search line, as a user would press it.
focus_key() { [[ $1 == goldendict ]] && echo --focus-key ctrl+l; true; }

# observe PROGRAM OUT [observer options]: one start, its figures appended to OUT.
observe() {
    local program=$1 out=$2
    shift 2
    [[ $program == mirulex ]] && cp "$scratch/setting.ini" "$app/bin/setting.ini"
    # shellcheck disable=SC2046
    if ! "$observer" --result-top "$(result_top "$program")" $(focus_key "$program") "$@" \
        -- "$(command_of "$program")" \
        >>"$out" 2>>"$scratch/log"; then
        echo "peers.sh: a run of $program failed: $*" >&2
        tail -n 20 "$scratch/log" >&2
        exit 1
    fi
}
# Each round in another order, so that no program always follows the same one.
in_turn() {
    local round=$1 at
    for ((at = 0; at < ${#programs[@]}; at++)); do
        echo "${programs[(at + round) % ${#programs[@]}]}"
    done
}

for ((run = 0; run < runs; run++)); do
    for program in $(in_turn "$run"); do
        observe "$program" "$scratch/start.$program"
    done
done

half=$(((lookups + 1) / 2))
for round in 0 1; do
    for program in $(in_turn "$round"); do
        extra=()
        [[ $program == mirulex ]] &&
            extra=(--service-prefix "$base/world/english/?wb_lp=ENJA&before=")
        observe "$program" "$scratch/english.$program" --lookups "$half" --texts cat,dog \
            --lookup-key "$(english_key "$program")" "${extra[@]}"
    done
done

# The first dictionary lookup of a fresh start: once the window has settled, the word pasted
# and then the key pressed, from the key to the result drawn.
for ((run = 0; run < runs; run++)); do
    for program in $(in_turn "$run"); do
        observe "$program" "$scratch/first.$program" --lookups 1 --paste-texts --texts 猫 \
            --lookup-key "$(dictionary_key "$program")" --result-quiet-ms 1000
    done
done

# Later dictionary lookups, pasted, and then the memory of every process that took part.
for round in 0 1; do
    for program in $(in_turn "$round"); do
        extra=()
        [[ $program == mirulex ]] && extra=(--also-pid "$service_pid")
        observe "$program" "$scratch/entries.$program.$round" --lookups "$half" --paste-texts \
            --texts 猫,犬 --lookup-key "$(dictionary_key "$program")" --memory "${extra[@]}"
    done
done
for program in "${programs[@]}"; do
    cat "$scratch/entries.$program".* >"$scratch/entries.$program"
done

# --- the table ----------------------------------------------------------------------------------
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
# The best (lowest) of the peers' figures.
best() { printf '%s\n' "$@" | sort -n | head -n1; }
median_of() { values "$1" "$2" | spread | cut -d' ' -f1; }
p() { values "$1" "$2" | percentile "$3"; }

echo "Mirulex against the Qt floor, GoldenDict $(dpkg-query -W -f '${Version}' goldendict) and gjiten $(dpkg-query -W -f '${Version}' gjiten), $(date -u '+%F %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row "Figure" "Mirulex" "Qt floor" "GoldenDict" "gjiten" "Mirulex / floor, / best peer"
row "---" "---" "---" "---" "---" "---"

declare -A m
for program in "${programs[@]}"; do m[$program]=$(median_of frame_ms "$scratch/start.$program"); done
row "start to first full frame, warm (median of $runs)" "${m[mirulex]} ms" "${m[bare]}" \
    "${m[goldendict]}" "${m[gjiten]}" \
    "$(ratio "${m[mirulex]}" "${m[bare]}"), $(ratio "${m[mirulex]}" "$(best "${m[goldendict]}" "${m[gjiten]}")")"

declare -A p50 p95
for program in "${programs[@]}"; do
    p50[$program]=$(p lookup_ms "$scratch/english.$program" 50)
    p95[$program]=$(p lookup_ms "$scratch/english.$program" 95)
done
row "English→Japanese lookup, key to result drawn (n=$((2 * half)), p50 / p95)" \
    "${p50[mirulex]} / ${p95[mirulex]} ms" "${p50[bare]} / ${p95[bare]}" \
    "${p50[goldendict]} / ${p95[goldendict]}" "${p50[gjiten]} / ${p95[gjiten]}" \
    "$(ratio "${p50[mirulex]}" "${p50[bare]}"), $(ratio "${p50[mirulex]}" "$(best "${p50[goldendict]}" "${p50[gjiten]}")")"

declare -A first m1
for program in "${programs[@]}"; do
    first[$program]=$(values lookup_ms "$scratch/first.$program" | spread | awk '{ printf "%s [%s-%s]", $1, $2, $3 }')
    m1[$program]=$(median_of lookup_ms "$scratch/first.$program")
done
row "first 国語辞書 lookup after start, key to result drawn (median [min-max] of $runs)" \
    "${first[mirulex]} ms" "${first[bare]}" "${first[goldendict]}" "${first[gjiten]}" \
    "$(ratio "${m1[mirulex]}" "${m1[bare]}"), $(ratio "${m1[mirulex]}" "$(best "${m1[goldendict]}" "${m1[gjiten]}")")"

for program in "${programs[@]}"; do
    p50[$program]=$(p lookup_ms "$scratch/entries.$program" 50)
    p95[$program]=$(p lookup_ms "$scratch/entries.$program" 95)
done
row "later 国語辞書 lookups, key to result drawn (n=$((2 * half)), p50 / p95)" \
    "${p50[mirulex]} / ${p95[mirulex]} ms" "${p50[bare]} / ${p95[bare]}" \
    "${p50[goldendict]} / ${p95[goldendict]}" "${p50[gjiten]} / ${p95[gjiten]}" \
    "$(ratio "${p50[mirulex]}" "${p50[bare]}"), $(ratio "${p50[mirulex]}" "$(best "${p50[goldendict]}" "${p50[gjiten]}")")"

declare -A rss pss count
for program in "${programs[@]}"; do
    rss[$program]=$(values all_rss_kib "$scratch/entries.$program.1")
    pss[$program]=$(values all_pss_kib "$scratch/entries.$program.1")
    count[$program]=$(values all_processes "$scratch/entries.$program.1" | cut -d. -f1)
done
memory() { echo "$(mib "${rss[$1]}") / $(mib "${pss[$1]}") MiB (${count[$1]})"; }
row "memory after 国語辞書 lookups, RSS / PSS of all processes (processes)" \
    "$(memory mirulex)" "$(memory bare)" "$(memory goldendict)" "$(memory gjiten)" \
    "PSS $(ratio "${pss[mirulex]}" "${pss[bare]}"), $(ratio "${pss[mirulex]}" "$(best "${pss[goldendict]}" "${pss[gjiten]}")")"

row "first-use index build (median of 3)" "$mirulex_build ms" "–" \
    "$gd_build (headwords; full text done after $gd_fts)" "none" \
    "–, $(ratio "$mirulex_build" "$gd_build")"
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
row "index on disk" "$(mb "$mirulex_index_bytes") MiB" "–" \
    "$(mb "$gd_index_bytes") MiB ($(mb "$gd_headword_bytes") headwords)" \
    "none (reads its $(mb "$gjiten_data_bytes") MiB UTF-8 EDICT)" \
    "–, $(ratio "$mirulex_index_bytes" "$gd_index_bytes")"
echo
echo "Mirulex's service answers an English word in $(p service_ms "$scratch/english.mirulex" 50) ms (p50), inside its lookups above."
