/*
 * Forks and lets the child alone return true, in a new session and with its standard streams on
 * /dev/null.
 */
#include "host/keeper/keeper_detach.h"

#include <fcntl.h>
#include <unistd.h>

namespace mirulex::host::keeper {

bool serveFromDetachedChild() {
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child > 0) {
        _exit(0);
    }
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // If a standard stream was closed beforehand, open may itself have returned 0 to 2, and
        // closing that would undo the redirection.
        if (null > STDERR_FILENO) {
            close(null);
        }
    }
    return true;
}

}  // namespace mirulex::host::keeper
