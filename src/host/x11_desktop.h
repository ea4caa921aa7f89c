#pragma once

#include <memory>

#include "host/desktop.h"

namespace mirulex::host {

// The X11 desktop on a connection of its own: keys through the XTest extension, windows and
// their titles (_NET_WM_NAME, else WM_NAME) through the X server.
class X11Desktop final : public Desktop {
    struct Connection;

  public:
    // Made by open(); the connection type is known to it alone.
    explicit X11Desktop(std::unique_ptr<Connection> connection);
    // Nothing when the display named by DISPLAY cannot be opened.
    [[nodiscard]] static std::unique_ptr<X11Desktop> open();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;
    X11Desktop(X11Desktop&&) = delete;
    X11Desktop& operator=(X11Desktop&&) = delete;

    void sendKey(quint8 virtualKey, bool down) override;
    [[nodiscard]] QPoint cursorPosition() const override;
    // The application window (the one carrying WM_STATE) at the point; over no such window the
    // deepest window there, the root window at the least; 0 off the screen.
    [[nodiscard]] WindowId windowFromPoint(QPoint screenPoint) const override;
    [[nodiscard]] QString fGetWindowText(WindowId window) const override;
    void processPendingEvents() override;
    // The window named by _NET_ACTIVE_WINDOW.
    [[nodiscard]] WindowId foregroundWindow() const override;
    // By the window's WM_CLASS.
    [[nodiscard]] bool isTerminalWindow(WindowId window) const override;
    void releaseModifiers(std::chrono::milliseconds patience) override;

  private:
    std::unique_ptr<Connection> connection_;
};

}  // namespace mirulex::host
