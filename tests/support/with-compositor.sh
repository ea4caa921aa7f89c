#!/usr/bin/env bash
# Runs a command with a Wayland compositor of its own (weston, sway, mutter, kwin or gnome, which
# is GNOME Shell with the settings daemon's shortcut keys), nested in
# the X display of with-x11.sh so that xdotool drives its seat, with its Xwayland. Exports
# WAYLAND_DISPLAY, MIRULEX_TEST_COMPOSITOR (the name), MIRULEX_TEST_XWAYLAND (the Xwayland
# display) and MIRULEX_TEST_XWAYLAND_AUTH (its authority file, empty when it needs none), and
# for sway SWAYSOCK. Under sway, kwin and gnome, Super+J is bound as a user binds it (sway's
# bindsym, KDE's kglobalshortcutsrc, GNOME's custom keybinding) to run the file
# MIRULEX_TEST_SHORTCUT names, which the test writes; sway runs it as sway's user.
# Run inside with-x11.sh: with-compositor.sh NAME COMMAND...
set -euo pipefail
: "${DISPLAY:?with-compositor.sh runs inside with-x11.sh}"
: "${XDG_RUNTIME_DIR:?with-compositor.sh needs XDG_RUNTIME_DIR (isolated.sh sets it)}"
name=${1:?with-compositor.sh NAME COMMAND...}
shift
scratch=$(mktemp -d)
chmod 755 "$scratch"
log=$scratch/log
# Written by a child of the compositor: the Xwayland display and authority file it sees.
ready=$scratch/xwayland
compositor=
user=
helpers=()
# Asks a process to end, and ends it after five seconds: a compositor stuck at start may never
# read its signal.
stop() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    for helper in "${helpers[@]}"; do
        kill "$helper" 2>/dev/null || true
    done
    [[ -z $compositor ]] || stop "$compositor"
    if [[ -n $user ]]; then
        # What sway started as its user (Xwayland, the program bound to the shortcut) may
        # outlive it, and a user with processes cannot be removed.
        for _ in $(seq 50); do
            pids=$(pgrep -u "$user" || true)
            [[ -z $pids ]] && break
            # shellcheck disable=SC2086
            kill -KILL $pids 2>/dev/null || true
            sleep 0.1
        done
        userdel "$user" 2>/dev/null || echo "with-compositor: user $user not removed" >&2
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM
fail() {
    echo "with-compositor: $*" >&2
    cat "$log" >&2 2>/dev/null || true
    exit 1
}
# Polls for up to 60 s while the compositor lives.
wait_for() {
    for _ in $(seq 1200); do
        "$@" && return 0
        kill -0 "$compositor" 2>/dev/null || fail "$name ended at start"
        sleep 0.05
    done
    return 1
}
report=$scratch/report.sh
cat >"$report" <<'EOF'
# report.sh FILE COMMAND...: writes DISPLAY and XAUTHORITY to FILE, then runs COMMAND.
printf '%s\n%s\n' "$DISPLAY" "${XAUTHORITY:-}" >"$1.part" && mv "$1.part" "$1" && shift &&
    exec "$@"
EOF
socket="mirulex-test-$name"
case $name in
    weston)
        weston --backend=x11-backend.so --socket="$socket" --xwayland --width=1000 \
            --height=700 --idle-time=0 >"$log" 2>&1 &
        compositor=$!
        listening() { grep -q "xserver listening on display" "$log"; }
        wait_for listening || fail "Xwayland did not start"
        grep -o "xserver listening on display :[0-9]*" "$log" | grep -o ":[0-9]*$" >"$ready"
        ;;
    sway)
        # sway refuses to run as root: a user of its own, with a runtime folder of its own.
        user="mlxwl$$"
        useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
            fail "no user for sway"
        runtime=$scratch/runtime
        mkdir -m 700 "$runtime"
        chown "$user" "$runtime"
        ready=$runtime/xwayland
        config=$scratch/config
        export MIRULEX_TEST_SHORTCUT=$scratch/shortcut
        printf 'xwayland force\nbindsym Mod4+j exec %s\n' "$MIRULEX_TEST_SHORTCUT" >"$config"
        HOME=$runtime XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime XDG_DATA_HOME=$runtime \
            XDG_CACHE_HOME=$runtime XDG_STATE_HOME=$runtime WLR_BACKENDS=x11 WLR_RENDERER=pixman \
            WLR_X11_OUTPUTS=1 setpriv --reuid="$user" --regid="$user" --clear-groups -- \
            sway --config "$config" >"$log" 2>&1 &
        compositor=$!
        ipc() { compgen -G "$runtime/sway-ipc.*.sock" >/dev/null; }
        wait_for ipc || fail "sway did not start"
        SWAYSOCK=$(compgen -G "$runtime/sway-ipc.*.sock")
        export SWAYSOCK
        # Root's clients are another user to the Xwayland that sway starts. Asked again until
        # Xwayland is up: a command sway runs earlier sees no DISPLAY.
        xwayland_up() {
            swaymsg -q exec "[ -n \"\$DISPLAY\" ] && xhost +si:localuser:root >/dev/null && sh $report $ready true" \
                >/dev/null 2>&1 || return 1
            sleep 0.2
            [[ -s $ready ]]
        }
        wait_for xwayland_up || fail "Xwayland did not start"
        socket=$runtime/wayland-1
        ;;
    mutter)
        # mutter ends when its command ends; this one ends with the script.
        mutter --nested --wayland --wayland-display="$socket" -- \
            sh "$report" "$ready" tail --pid=$$ -f /dev/null >"$log" 2>&1 &
        compositor=$!
        ;;
    kwin)
        # The shortcut daemon inside KWin reads the shortcuts at start; the shortcut belongs to
        # the desktop entry, as for the installed program.
        export MIRULEX_TEST_SHORTCUT=$scratch/shortcut
        mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
        printf '[org.mirulex.Mirulex.desktop]\n_k_friendly_name=Mirulex\n_launch=%s\n' \
            'Meta+J,none,Mirulex' >"$XDG_CONFIG_HOME/kglobalshortcutsrc"
        printf '[Desktop Entry]\nType=Application\nName=Mirulex\nExec=%s\n' \
            "$MIRULEX_TEST_SHORTCUT" >"$XDG_DATA_HOME/applications/org.mirulex.Mirulex.desktop"
        # Each argument after the options is one command line. The packaged binary carries a file capability, which a container without it refuses to
        # execute; a copy carries none.
        cp /usr/bin/kwin_wayland "$scratch/kwin_wayland"
        "$scratch/kwin_wayland" --x11-display "$DISPLAY" --socket "$socket" --xwayland \
            --width 1000 --height 700 "sh $report $ready true" >"$log" 2>&1 &
        compositor=$!
        ;;
    gnome)
        export MIRULEX_TEST_SHORTCUT=$scratch/shortcut
        keys=org.gnome.settings-daemon.plugins.media-keys
        path=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/mirulex/
        gsettings set "$keys" custom-keybindings "['$path']"
        gsettings set "$keys.custom-keybinding:$path" name Mirulex
        gsettings set "$keys.custom-keybinding:$path" command "$MIRULEX_TEST_SHORTCUT"
        gsettings set "$keys.custom-keybinding:$path" binding '<Super>j'
        # The shell needs a system bus, and asks logind for its session wherever systemd's
        # folders say logind runs; a nested session has none, so it gets a bus of its own and
        # does not see those folders.
        printf '%s' "<busconfig><type>system</type><listen>unix:path=$scratch/system-bus</listen>" \
            '<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*"' \
            ' eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>' \
            >"$scratch/system-bus.conf"
        # Forked once it listens.
        helpers+=("$(dbus-daemon --config-file="$scratch/system-bus.conf" --fork --print-pid)")
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=$scratch/system-bus unshare --mount -- sh -c \
            '[ ! -d /run/systemd ] || mount -t tmpfs none /run/systemd && exec "$@"' sh \
            gnome-shell --nested --wayland --wayland-display="$socket" >"$log" 2>&1 &
        compositor=$!
        started() { grep -q "GNOME Shell started" "$log"; }
        wait_for started || fail "GNOME Shell did not start"
        grep -o "Using public X11 display :[0-9]*" "$log" | grep -o ":[0-9]*$" >"$scratch/display"
        auth=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n1 || true)
        printf '%s\n' "$auth" >>"$scratch/display"
        mv "$scratch/display" "$ready"
        # It starts in the overview, which hides every window.
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive \
            '<false>' >/dev/null || fail "the overview did not close"
        # The settings daemon asks the shell to grab every key in one call; a key pressed before
        # the shell answers goes to the window in front.
        grabs=$scratch/grabs
        dbus-monitor --session "type='method_call',interface='org.gnome.Shell',member='GrabAccelerators'" \
            "type='method_return'" >"$grabs" 2>&1 &
        helpers+=($!)
        # A monitor gives up its name once it listens.
        monitoring() { grep -q "member=NameLost" "$grabs"; }
        wait_for monitoring || fail "no monitor of the session bus"
        WAYLAND_DISPLAY=$socket /usr/libexec/gsd-media-keys >>"$log" 2>&1 &
        helpers+=($!)
        grabbed() {
            local call serial sender
            call=$(grep -m1 "member=GrabAccelerators" "$grabs") || return 1
            serial=$(grep -o " serial=[0-9]*" <<<"$call" | grep -o "[0-9]*$")
            sender=$(grep -o "sender=[^ ]*" <<<"$call")
            grep "^method return .*destination=${sender#sender=} " "$grabs" |
                grep -q "reply_serial=$serial$"
        }
        wait_for grabbed || fail "the shell did not grab the shortcut keys"
        ;;
    *) fail "unknown compositor $name" ;;
esac
reported() { [[ -s $ready ]]; }
wait_for reported || fail "$name did not report its Xwayland"
if [[ $socket != /* ]]; then
    wait_for test -S "$XDG_RUNTIME_DIR/$socket" || fail "no Wayland socket"
fi
MIRULEX_TEST_XWAYLAND=$(sed -n 1p "$ready")
MIRULEX_TEST_XWAYLAND_AUTH=$(sed -n 2p "$ready")
export WAYLAND_DISPLAY="$socket" MIRULEX_TEST_COMPOSITOR="$name"
export MIRULEX_TEST_XWAYLAND MIRULEX_TEST_XWAYLAND_AUTH
"$@"
