#pragma once

#include "host/desktop.h"

namespace mirulex::host {

// A desktop that lets the program neither see nor reach other applications (the offscreen
// platform, or a display that cannot be opened): keys go nowhere and the whole screen counts as
// one window without text.
class NullDesktop final : public Desktop {
  public:
    // The one window of this desktop. Not 0, so that the launch capture still shows the main
    // window when nothing can be copied.
    static constexpr WindowId kScreen = 1;

    void sendKey(quint8 virtualKey, bool down) override;
    [[nodiscard]] QPoint cursorPosition() const override;
    [[nodiscard]] WindowId windowFromPoint(QPoint screenPoint) const override;
    [[nodiscard]] QString fGetWindowText(WindowId window) const override;
    void processPendingEvents() override;

    // It can reach nothing: every probe finds nothing.
    [[nodiscard]] DesktopCapabilities capabilities() const override {
        return {.windowPositions = true};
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
    [[nodiscard]] std::optional<QString> activeSelection() override { return std::nullopt; }
    void switchOnAccessibility() override {}
    // Nothing is a terminal; no keys are held that could be lifted.
    [[nodiscard]] bool isTerminalWindow(WindowId /*window*/) override { return false; }
    void releaseModifiers(std::chrono::milliseconds /*patience*/) override {}
};

}  // namespace mirulex::host
