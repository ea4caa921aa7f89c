#pragma once

#include <QSocketNotifier>
#include <memory>

#include "host/atspi/accessibility_switch.h"
#include "host/atspi/atspi_probe.h"
#include "host/desktop.h"

namespace mirulex::host {
namespace wayland {
class DataControl;
class VirtualKeyboard;
}  // namespace wayland

// The Wayland desktop: the compositor shows the program neither other windows, nor the pointer
// outside its own window, nor its own window's place on the screen. What other applications
// expose on the accessibility bus is still readable: the text selected in the active window, and
// when it changes; and where the compositor offers a data-control protocol, the seat's primary
// selection. Keys reach other applications only where the compositor offers a virtual keyboard
// without asking the user (wlroots compositors).
class WaylandDesktop final : public Desktop {
  public:
    WaylandDesktop();
    ~WaylandDesktop() override;
    Q_DISABLE_COPY_MOVE(WaylandDesktop)

    // The one window this desktop lets the program know of. Not 0, so that the launch capture
    // still shows the main window.
    static constexpr WindowId kScreen = 1;

    // Through the virtual keyboard: Shift, Control, Alt and the letters.
    void sendKey(quint8 virtualKey, bool down) override;
    [[nodiscard]] QPoint cursorPosition() const override;
    // The compositor shows the pointer only over the program's own window.
    [[nodiscard]] bool cursorIsCurrent() const override { return false; }
    [[nodiscard]] WindowId windowFromPoint(QPoint /*screenPoint*/) const override {
        return kScreen;
    }
    [[nodiscard]] QString fGetWindowText(WindowId /*window*/) const override { return {}; }
    void processPendingEvents() override;

    [[nodiscard]] DesktopCapabilities capabilities() const override {
        return {.keys = keyboard() != nullptr, .accessibility = true, .selectionChanges = true};
    }
    [[nodiscard]] WindowId foregroundWindow() const override { return 0; }
    [[nodiscard]] WindowId fGetRootWindow(WindowId window) const override { return window; }
    [[nodiscard]] std::optional<AccessibleObject> accessibleObjectAt(QPoint /*point*/) override {
        return std::nullopt;
    }
    [[nodiscard]] std::optional<DocumentSelection> documentSelection(WindowId /*window*/,
                                                                     QPoint /*point*/) override {
        return std::nullopt;
    }
    // The focused object's selection through the accessibility bus, else the seat's primary
    // selection.
    [[nodiscard]] std::optional<QString> activeSelection() override;
    void followActiveSelection(bool on) override { atspi_.followActiveSelection(on); }
    [[nodiscard]] std::optional<ActiveSelection> changedActiveSelection() override;
    // Sets org.a11y.Status IsEnabled on the session bus, until the desktop is destroyed.
    void switchOnAccessibility() override;
    [[nodiscard]] bool isTerminalWindow(WindowId /*window*/) override { return false; }
    // The virtual keyboard's modifiers are its own: the compositor gives the focused client those
    // of the keyboard that sent the last key, not the keys the user still holds.
    void releaseModifiers(std::chrono::milliseconds /*patience*/) override {}

  private:
    // Connected at the first question; nothing when the compositor has no virtual keyboard.
    [[nodiscard]] wayland::VirtualKeyboard* keyboard() const;

    AtspiProbe atspi_;
    AccessibilitySwitch accessibility_;
    // Connected at the first read of the primary selection; nothing when the compositor has no
    // data-control protocol.
    std::optional<std::unique_ptr<wayland::DataControl>> dataControl_;
    std::unique_ptr<QSocketNotifier> drain_;
    mutable std::optional<std::unique_ptr<wayland::VirtualKeyboard>> keyboard_;
};

}  // namespace mirulex::host
