#!/usr/bin/env bash
# What installing Mirulex costs on a clean Debian 12, and the package's shared offline index
# there, for real: builds the packages, debootstraps a minimal bookworm root from the Debian
# archive, installs the program into one copy of it without Recommends and into another with
# them (the browser module included), and prints the packages and the space each adds. Then, in
# the root without Recommends: the index the package built at install exists, the service of an
# unprivileged user opens it read-only (and builds none of its own), and the dpkg trigger builds
# it again when a dictionary package is installed, removed or reinstalled.
# Slow (several minutes, most of it downloads) and needs the Debian archive: run by hand, as
# root, never in CI.
# usage: bench/install_size.sh [WORK_DIR]   (default: $MIRULEX_BUILD_DIR/install-size)
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root_dir/build}"
work="${1:-$build/install-size}"
mirror=http://deb.debian.org/debian
index=/var/cache/mirulex/offline.index

[[ $(id -u) == 0 ]] || { echo "install_size.sh: run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y debootstrap >/dev/null

mounted=()
cleanup() {
    local at
    for ((at = ${#mounted[@]} - 1; at >= 0; at--)); do
        umount -l "${mounted[at]}" 2>/dev/null || true
    done
    [[ -n ${service_pid:-} ]] && kill "$service_pid" 2>/dev/null || true
}
trap cleanup EXIT

"$root_dir/scripts/package.sh" --no-build "$work/debs" >/dev/null
deb=$(ls "$work"/debs/mirulex_*.deb)
browser=$(ls "$work"/debs/mirulex-browser_*.deb)

# One minimal root, kept between runs; each measurement installs into a fresh copy of it.
base="$work/base"
if [[ ! -f $base/.complete ]]; then
    rm -rf "$base"
    debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -20 "$work/debootstrap.log" >&2; exit 1; }
    printf 'deb %s bookworm main\ndeb %s bookworm-security main\n' \
        "$mirror" "${mirror%/debian}/debian-security" >"$base/etc/apt/sources.list"
    # No service of a package starts inside the root.
    printf '#!/bin/sh\nexit 101\n' >"$base/usr/sbin/policy-rc.d"
    chmod +x "$base/usr/sbin/policy-rc.d"
    chroot "$base" apt-get update >"$work/update.log" 2>&1
    touch "$base/.complete"
fi

in_root() { chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "${@:2}"; }

prepare_root() {
    local target=$1
    rm -rf "$target"
    cp -a "$base" "$target"
    mount -t proc proc "$target/proc" && mounted+=("$target/proc")
    mount --bind /dev "$target/dev" && mounted+=("$target/dev")
    mount -t devpts devpts "$target/dev/pts" && mounted+=("$target/dev/pts")
    cp "$deb" "$browser" "$target/tmp/"
}

# Kilobytes the packages of a root declare, and how many packages it has.
declared_kib() { in_root "$1" dpkg-query -W -f '${db:Status-Abbrev} ${Installed-Size}\n' | awk '$1 == "ii" { s += $2 } END { print s }'; }
package_count() { in_root "$1" dpkg-query -W -f '${db:Status-Abbrev}\n' | grep -c '^ii'; }
used_kib() { du -skx --exclude=./proc --exclude=./dev --exclude=./tmp "$1" | cut -f1; }

base_declared=$(declared_kib "$base")
base_count=$(package_count "$base")
base_used=$(used_kib "$base")

declare -A added_packages added_declared added_used
measure() {
    local name=$1 target="$work/$1"
    shift
    prepare_root "$target"
    in_root "$target" apt-get install -y "$@" >"$work/$name.log" 2>&1 ||
        { tail -30 "$work/$name.log" >&2; exit 1; }
    in_root "$target" apt-get clean
    added_packages[$name]=$(($(package_count "$target") - base_count))
    added_declared[$name]=$(($(declared_kib "$target") - base_declared))
    added_used[$name]=$(($(used_kib "$target") - base_used))
}

measure without-recommends --no-install-recommends "/tmp/$(basename "$deb")"
measure with-recommends "/tmp/$(basename "$deb")" "/tmp/$(basename "$browser")"

mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
printf '\n%-38s %9s %16s %14s\n' "clean Debian 12 (minbase) + mirulex" packages "declared (MiB)" "on disk (MiB)"
for name in without-recommends with-recommends; do
    printf '%-38s %9s %16s %14s\n' "$name" "+${added_packages[$name]}" "+$(mib "${added_declared[$name]}")" "+$(mib "${added_used[$name]}")"
done
largest() {
    in_root "$work/$1" dpkg-query -W -f '${db:Status-Abbrev} ${Installed-Size} ${Package}\n' |
        awk '$1 == "ii" { print $2, $3 }' | sort -rn | head -8 |
        awk '{ printf "    %-34s %6.1f MiB\n", $2, $1 / 1024 }'
}
for name in without-recommends with-recommends; do
    printf '\nlargest packages, %s:\n' "$name"
    largest "$name"
done
for name in without-recommends with-recommends; do
    printf 'llvm in %s: %s\n' "$name" \
        "$(in_root "$work/$name" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' 'libllvm*' 2>/dev/null | awk '$1 == "ii" { print $2 }' | tr '\n' ' ')"
done

# --- the shared index and its trigger, in the root without Recommends ----------------------
target="$work/without-recommends"
failed=0
check() { if "${@:2}"; then echo "ok:   $1"; else echo "FAIL: $1"; failed=1; fi; }
stamp() { stat -c '%i %Y.%y' "$target$index" 2>/dev/null || echo missing; }

echo
check "the package built $index at install" test -s "$target$index"
check "the index belongs to root and no user may write it" \
    test "$(stat -c '%U %a' "$target$index")" = "root 644"

# A user's service, started the way the program starts it, answers from the shared index.
home=/tmp/user-home
mkdir -p "$target$home"
chown 65534:65534 "$target$home"
chroot --userspec=65534:65534 "$target" env -i HOME=$home PATH=/usr/bin:/bin \
    /usr/libexec/mirulex/mirulex-local-service --port 0 >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's|^listening on http://127.0.0.1:||p' "$work/service.out")
    [[ -n $port ]] && break
    sleep 0.1
done
# The service answers its own user only, so that user asks.
answer=
for _ in $(seq 100); do
    answer=$(setpriv --reuid=65534 --regid=65534 --clear-groups \
        curl -s --max-time 5 "http://127.0.0.1:$port/world/english/?wb_lp=ENJA&before=umbrella" || true)
    grep -q '傘' <<<"$answer" && break
    sleep 0.1
done
check "an unprivileged user's service answers from it (umbrella → 傘)" grep -q '傘' <<<"$answer"
check "that service maps the shared index read-only" \
    grep -Eq "^[0-9a-f-]+ r-.. .*${index}\$" "/proc/$service_pid/maps"
check "that service built no index of its own" \
    test ! -e "$target$home/.cache/mirulex/offline.index" -a ! -s "$work/service.err"
kill "$service_pid"
wait "$service_pid" 2>/dev/null || true
service_pid=

# trigger_changes yes|no COMMAND: the command runs mirulex's trigger, and the index is built
# anew (yes) or found current and kept (no: the same files came back).
trigger_changes() {
    local expected=$1 before after
    shift
    before=$(stamp)
    sleep 1.1 # a new modification time even on a coarse clock
    in_root "$target" "$@" >"$work/trigger.log" 2>&1
    cat "$work/trigger.log" >>"$work/triggers.log"
    after=$(stamp)
    grep -q 'Processing triggers for mirulex' "$work/trigger.log" && [[ $after != missing ]] &&
        if [[ $expected == yes ]]; then [[ $after != "$before" ]]; else [[ $after == "$before" ]]; fi
}
# A dictionary the index reads removed (past the package's dependency on it) and installed
# again, and one reinstalled as it was.
check "removing dict-freedict-eng-fra runs the trigger, which builds the index anew" \
    trigger_changes yes dpkg --remove --force-depends dict-freedict-eng-fra
check "installing dict-freedict-eng-fra runs the trigger, which builds the index anew" \
    trigger_changes yes apt-get install -y dict-freedict-eng-fra
check "reinstalling dict-freedict-fra-jpn runs the trigger, which keeps the index (same files)" \
    trigger_changes no apt-get install -y --reinstall dict-freedict-fra-jpn
exit "$failed"
