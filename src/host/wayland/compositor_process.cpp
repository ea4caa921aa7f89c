/*
 * Connects to the default Wayland display only to ask the kernel which process holds the socket's
 * other end, then disconnects.
 */
#include "host/wayland/compositor_process.h"

#include <sys/socket.h>
#include <wayland-client.h>

#include <memory>

namespace mirulex::host::wayland {

std::optional<qint64> compositorProcess() {
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
        wl_display_connect(nullptr), &wl_display_disconnect);
    if (!display) {
        return std::nullopt;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel reports pid 0 for a peer outside our pid namespace.
    if (getsockopt(wl_display_get_fd(display.get()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.pid <= 0) {
        return std::nullopt;
    }
    return peer.pid;
}

}  // namespace mirulex::host::wayland
