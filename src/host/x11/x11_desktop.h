#pragma once

#include <memory>

#include "host/atspi/accessibility_switch.h"
#include "host/atspi/atspi_probe.h"
#include "host/desktop.h"

namespace mirulex::host {

// The X11 desktop on a connection of its own: keys through the XTest extension, windows and
// their titles (_NET_WM_NAME, else WM_NAME) through the X server, other applications' widgets
// through the accessibility bus.
class X11Desktop final : public Desktop {
    struct Connection;

  public:
    // Made by open(); the connection type is known to it alone.
    explicit X11Desktop(std::unique_ptr<Connection> connection);
    // Nothing when the display named by DISPLAY cannot be opened.
    [[nodiscard]] static std::unique_ptr<X11Desktop> open();
    ~X11Desktop() override;
    Q_DISABLE_COPY_MOVE(X11Desktop)

    void sendKey(quint8 virtualKey, bool down) override;
    [[nodiscard]] QPoint cursorPosition() const override;
    // In a Wayland session (through Xwayland): only while the pointer is over an X window and an
    // X window is active.
    [[nodiscard]] bool cursorIsCurrent() const override;
    // The application window (the one carrying WM_STATE) at the point; over no such window the
    // deepest window there, the root window at the least; 0 off the screen.
    [[nodiscard]] WindowId windowFromPoint(QPoint screenPoint) const override;
    [[nodiscard]] QString fGetWindowText(WindowId window) const override;
    void processPendingEvents() override;

    [[nodiscard]] DesktopCapabilities capabilities() const override;
    // _NET_ACTIVE_WINDOW, as the window manager keeps it.
    [[nodiscard]] WindowId foregroundWindow() const override;
    // The nearest window up from it that carries WM_STATE; below the root at the most.
    [[nodiscard]] WindowId fGetRootWindow(WindowId window) const override;
    [[nodiscard]] std::optional<AccessibleObject> accessibleObjectAt(QPoint screenPoint) override;
    [[nodiscard]] std::optional<DocumentSelection> documentSelection(WindowId window,
                                                                     QPoint screenPoint) override;
    // Not asked here: the PRIMARY selection of the window in front answers the same question.
    [[nodiscard]] std::optional<QString> activeSelection() override { return std::nullopt; }
    // The changes followed spare reading a document's selection again while none came.
    void followActiveSelection(bool on) override { atspi_.followActiveSelection(on); }
    // Sets org.a11y.Status IsEnabled on the session bus, until the desktop is destroyed.
    void switchOnAccessibility() override;
    // By the window's WM_CLASS, else by an object of role terminal in its application.
    [[nodiscard]] bool isTerminalWindow(WindowId window) override;
    void releaseModifiers(std::chrono::milliseconds patience) override;

  private:
    // The application behind a window, for the accessibility bus; nothing for a window of this
    // program's own or one that names no process.
    [[nodiscard]] std::optional<AtspiProbe::Target> probeTarget(WindowId window) const;

    std::unique_ptr<Connection> connection_;
    AtspiProbe atspi_;
    AccessibilitySwitch accessibility_;
};

}  // namespace mirulex::host
