#!/bin/sh
# Runs a test in a mount namespace of its own where the system allows one, so that the file
# systems it mounts (a small tmpfs standing in for a full disk) vanish with it.
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    export MIRULEX_OWN_MOUNTS=1
    exec unshare --mount --propagation private "$@"
fi
exec "$@"
