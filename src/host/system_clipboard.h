#pragma once

#include "host/desktop.h"

namespace mirulex::host {

// The clipboard of the running Qt platform (X11, Wayland and offscreen alike). Needs a
// QGuiApplication. On X11 a text put here lasts while the program runs, as X11 clipboards do.
class SystemClipboard final : public Clipboard {
  public:
    [[nodiscard]] std::optional<QString> text() const override;
    void clear() override;
    bool setText(const QString& text) override;
};

}  // namespace mirulex::host
