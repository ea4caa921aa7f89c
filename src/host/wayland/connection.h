#pragma once

#include <chrono>
#include <functional>

struct wl_display;
struct wl_registry;
struct wl_registry_listener;

// A Wayland connection of a part's own, and waiting on it against a deadline without sleeping:
// the connections that take the selections and press keys block only as long as their caller
// allows.
namespace mirulex::host::wayland {

using Clock = std::chrono::steady_clock;

// The connection to the compositor named by WAYLAND_DISPLAY and its registry, closed with the
// object: its owner destroys its own proxies first.
class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&&) = delete;
    Connection& operator=(Connection&&) = delete;

    // Connects and hands the compositor's globals to the listener; true once all of them were
    // announced before the deadline, false when there is no compositor or it did not answer.
    bool open(const wl_registry_listener& listener, void* data, Clock::time_point deadline);
    [[nodiscard]] wl_display* display() const { return display_; }

  private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
};

// What is left of the deadline, for poll(): 0 once it passed, at most a minute.
[[nodiscard]] int remainingMs(Clock::time_point deadline);

// For callers that wait on more descriptors: flushes what is queued and readies the connection
// for reading; its descriptor, or -1 when the connection broke. readEvents() must follow.
[[nodiscard]] int prepareRead(wl_display* display);
// Reads what arrived (readable) or gives up the read, and handles the events; false when the
// connection broke.
bool readEvents(wl_display* display, bool readable);

// Handles events until `done` holds (true) or the deadline passes or the connection breaks
// (false).
bool dispatchUntil(wl_display* display, Clock::time_point deadline,
                   const std::function<bool()>& done);
// True once the compositor has handled every request sent so far, before the deadline.
bool roundTrip(wl_display* display, Clock::time_point deadline);

}  // namespace mirulex::host::wayland
