#!/usr/bin/env bash
# Whether the accessibility bus switched on (as Mirulex does while it runs) slows another
# application down: Firefox ESR loads a page of 20000 table rows and then appends as many by
# script, with org.a11y.Status IsEnabled off and on, runs taken in turn, each in a new instance
# with a fresh profile. The page reports its own times (load event, and the appended rows laid
# out and painted). Prints the medians and the ratios on/off.
#   bench/accessibility_cost.sh [runs]     (default 5; runs on a private Xvfb display)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=${1:-5}
if [[ -z ${MIRULEX_A11Y_BENCH_INNER:-} ]]; then
    MIRULEX_A11Y_BENCH_INNER=1 exec "$root/tests/support/isolated.sh" \
        "$root/tests/support/with-x11.sh" "$0" "$runs"
fi
scratch=$MIRULEX_TEST_SCRATCH
report="$scratch/report"
: >"$report"
python3 - "$report" >"$scratch/port" <<'PY' &
import http.server, sys, urllib.parse
rows = "".join(f"<tr><td>{i}</td><td>row {i}</td><td><a href='#{i}'>link</a></td></tr>" for i in range(20000))
page = ("<html><head><title>bench</title></head><body><table id='t'>" + rows + "</table><script>"
        "addEventListener('load', () => setTimeout(() => {"
        " const load = performance.timing.loadEventStart - performance.timing.navigationStart;"
        " const t = document.getElementById('t'); const start = performance.now();"
        " for (let i = 0; i < 20000; i++) { const r = t.insertRow(); r.insertCell().textContent = i;"
        "   r.insertCell().textContent = 'added ' + i; }"
        " document.body.offsetHeight;"
        " requestAnimationFrame(() => setTimeout(() => {"
        "  fetch('/report?load=' + load + '&build=' + Math.round(performance.now() - start)); }, 0));"
        "}, 0));</script></body></html>").encode()
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        if self.path.startswith("/report"):
            q = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
            with open(sys.argv[1], "a") as f:
                f.write(f"{q['load'][0]} {q['build'][0]}\n")
            body = b"ok"
        else:
            body = page
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
PY
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -s $scratch/port ]] && break; sleep 0.05; done
port=$(cat "$scratch/port")

set_a11y() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        "variant:boolean:$1" >/dev/null
}

declare -a off_load off_build on_load on_build
for run in $(seq "$runs"); do
    for state in false true; do
        set_a11y "$state"
        profile="$scratch/profile-$run-$state"
        mkdir -p "$profile"
        printf '%s\n' 'user_pref("browser.aboutwelcome.enabled", false);' \
            'user_pref("browser.startup.homepage_override.mstone", "ignore");' \
            'user_pref("datareporting.policy.dataSubmissionEnabled", false);' \
            'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);' \
            'user_pref("browser.shell.checkDefaultBrowser", false);' >"$profile/user.js"
        before=$(wc -l <"$report")
        firefox-esr --no-remote --new-instance --profile "$profile" \
            "http://127.0.0.1:$port/page" >/dev/null 2>&1 &
        browser=$!
        for _ in $(seq 1200); do
            (($(wc -l <"$report") > before)) && break
            sleep 0.05
        done
        kill "$browser" 2>/dev/null || true
        wait "$browser" 2>/dev/null || true
        line=$(sed -n "$((before + 1))p" "$report")
        [[ -n $line ]] || { echo "run $run ($state): no report" >&2; continue; }
        read -r load build <<<"$line"
        if [[ $state == false ]]; then
            off_load+=("$load"); off_build+=("$build")
        else
            on_load+=("$load"); on_build+=("$build")
        fi
    done
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '| %-28s | %10s | %10s | %7s |\n' "Firefox ESR, median of $runs" "a11y off" "a11y on" "on/off"
printf '|%s|%s|%s|%s|\n' "------------------------------" "------------" "------------" "---------"
for what in load build; do
    eval "off=(\"\${off_${what}[@]}\")"
    eval "on=(\"\${on_${what}[@]}\")"
    a=$(median "${off[@]}")
    b=$(median "${on[@]}")
    label="page load (ms)"
    [[ $what == build ]] && label="20000 rows appended (ms)"
    printf '| %-28s | %10s | %10s | %7s |\n' "$label" "$a" "$b" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", (a > 0 ? b / a : 0)}')"
done
