/*
 * Carries SIGTERM, SIGINT and SIGHUP out of signal context into Qt's event loop over a local
 * socket pair. The handler writes one byte to the first end; a notifier on the second end reads it
 * and runs the callback.
 */
#include "host/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace mirulex::host {

namespace {

// The signal handler may only write to a descriptor; the notifier picks the byte up on the
// user-interface thread.
int signalPipe[2] = {-1, -1};

void forwardSignal(int /*signal*/) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

void catchTerminationSignals() {
    // A valid descriptor means the handlers are in place, so a repeated call neither opens a
    // second pair nor installs them again.
    if (signalPipe[0] >= 0) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts, such as read, resume where they can instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

void onTerminationSignals(QObject& owner, std::function<void()> onTerminate) {
    catchTerminationSignals();
    if (signalPipe[0] < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner,
                     [onTerminate = std::move(onTerminate)] {
                         char byte = 0;
                         [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
                         onTerminate();
                     });
}

}  // namespace mirulex::host
