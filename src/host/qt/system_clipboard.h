#pragma once

#include "host/desktop.h"

namespace mirulex::host {

// The clipboard of the running Qt platform, for platforms without a clipboard of their own here
// (Wayland, offscreen). Needs a QGuiApplication. It cannot see who owns the clipboard, nor other
// applications' selections.
class SystemClipboard final : public Clipboard {
  public:
    [[nodiscard]] Capabilities capabilities() const override { return {}; }
    [[nodiscard]] std::optional<QString> text() const override;
    // Every MIME format Qt offers.
    [[nodiscard]] ClipboardContent save() const override;
    bool restore(const ClipboardContent& content) override;
    void clear() override;
    bool setText(const QString& text) override;
    void watchForNewOwner() override {}
    bool waitForNewOwner(std::chrono::milliseconds /*bound*/) override { return false; }
    [[nodiscard]] std::optional<QString> selectionTextOf(WindowId /*window*/) const override {
        return std::nullopt;
    }
};

}  // namespace mirulex::host
