/*
 * Waits for Wayland events with a deadline, which libwayland's plain blocking calls lack.
 * dispatchUntil repeats prepareRead, poll and readEvents until its condition holds, and roundTrip
 * uses it to await the answer to a sync request. A prepareRead that returns a descriptor must be
 * followed by one readEvents, which reads or cancels.
 */
#include "host/wayland/connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace mirulex::host::wayland {
namespace {

void syncDone(void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) {
    *static_cast<bool*>(data) = true;
}

constexpr wl_callback_listener kSyncListener{&syncDone};

}  // namespace

int remainingMs(Clock::time_point deadline) {
    // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning on a zero timeout; a past
    // deadline gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

int prepareRead(wl_display* display) {
    // Preparing fails while events are still queued, so those are dispatched first.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return -1;
        }
    }
    // EAGAIN means the socket is full; unsent requests stay buffered for a later flush.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return -1;
    }
    return wl_display_get_fd(display);
}

bool readEvents(wl_display* display, bool readable) {
    if (readable) {
        if (wl_display_read_events(display) < 0) {
            return false;
        }
    } else {
        wl_display_cancel_read(display);
    }
    return wl_display_dispatch_pending(display) >= 0;
}

bool dispatchUntil(wl_display* display, Clock::time_point deadline,
                   const std::function<bool()>& done) {
    if (wl_display_dispatch_pending(display) < 0) {
        return false;
    }
    while (!done()) {
        const int fd = prepareRead(display);
        if (fd < 0) {
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, remainingMs(deadline));
        const bool interrupted = ready < 0 && errno == EINTR;
        const bool readable = ready > 0 && (wait.revents & POLLIN) != 0;
        // Called even when poll failed, because the prepared read must still be ended.
        if (!readEvents(display, readable) || (ready < 0 && !interrupted)) {
            return false;
        }
        // One poll lasts at most a minute, so a timeout before the deadline loops again.
        if (ready == 0 && Clock::now() >= deadline) {
            return done();
        }
        if (ready > 0 && !readable && (wait.revents & (POLLERR | POLLHUP)) != 0) {
            return false;
        }
    }
    return true;
}

bool roundTrip(wl_display* display, Clock::time_point deadline) {
    bool done = false;
    wl_callback* const callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &kSyncListener, &done);
    const bool answered = dispatchUntil(display, deadline, [&] { return done; });
    // Destroyed on timeout too, or a late answer would write to a local that is gone.
    wl_callback_destroy(callback);
    return answered;
}

Connection::~Connection() {
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

bool Connection::open(const wl_registry_listener& listener, void* data,
                      Clock::time_point deadline) {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, data);
    // The server announces its globals before answering the sync, so the listener has seen them on
    // success.
    return roundTrip(display_, deadline);
}

}  // namespace mirulex::host::wayland
