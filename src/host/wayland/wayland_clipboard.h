#pragma once

#include <QSocketNotifier>
#include <QString>
#include <memory>

#include "host/desktop.h"

namespace mirulex::host {
namespace wayland {
class DataControl;
}

// The clipboard of a Wayland compositor that offers a data-control protocol (wlroots, KWin): it
// reads every format of the clipboard whoever owns it, sees new owners, and what the program
// puts there is served by mirulex-wayland-clipboard-keeper, a process of its own, so that it
// stays after the program ends.
class WaylandClipboard final : public Clipboard {
  public:
    // Nothing when the compositor offers no data-control protocol. The keeper is the program's
    // own mirulex-wayland-clipboard-keeper unless another is named.
    [[nodiscard]] static std::unique_ptr<WaylandClipboard> open();
    [[nodiscard]] static std::unique_ptr<WaylandClipboard> open(QString keeperProgram);
    ~WaylandClipboard() override;
    Q_DISABLE_COPY_MOVE(WaylandClipboard)

    [[nodiscard]] Capabilities capabilities() const override {
        return {.reportsNewOwner = true, .keptAfterExit = true};
    }
    [[nodiscard]] std::optional<QString> text() const override;
    [[nodiscard]] ClipboardContent save() const override;
    bool restore(const ClipboardContent& content) override;
    void clear() override;
    bool setText(const QString& text) override;
    void watchForNewOwner() override;
    bool waitForNewOwner(std::chrono::milliseconds bound) override;
    // A Wayland selection names no window.
    [[nodiscard]] std::optional<QString> selectionTextOf(WindowId /*window*/) const override {
        return std::nullopt;
    }

  private:
    WaylandClipboard(std::unique_ptr<wayland::DataControl> control, QString keeperProgram);
    // Hands the content to a new keeper process; true once the clipboard offers every format of
    // it.
    bool startKeeper(const ClipboardContent& content);

    std::unique_ptr<wayland::DataControl> control_;
    std::unique_ptr<QSocketNotifier> drain_;
    // The clipboard's changes counted when the watch for a new owner began.
    unsigned watchedChanges_ = 0;
    QString keeperProgram_;
};

}  // namespace mirulex::host
