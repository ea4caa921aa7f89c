#pragma once

#include <memory>

#include "host/desktop.h"

namespace mirulex::host {

// The X11 clipboard on a connection of its own. Reads every format an owner offers, sees new
// owners through XFixes, and releases the clipboard by giving it no owner. What the program puts
// on the clipboard is served by mirulex-clipboard-keeper, a process of its own, so that it
// outlives the program and a paste into the program's own panes never waits on itself.
class X11Clipboard final : public Clipboard {
    struct Connection;

  public:
    explicit X11Clipboard(std::unique_ptr<Connection> connection);
    // Nothing when the display named by DISPLAY cannot be opened. The keeper is the program's
    // own mirulex-clipboard-keeper unless another is named.
    [[nodiscard]] static std::unique_ptr<X11Clipboard> open();
    [[nodiscard]] static std::unique_ptr<X11Clipboard> open(QString keeperProgram);
    ~X11Clipboard() override;
    Q_DISABLE_COPY_MOVE(X11Clipboard)

    [[nodiscard]] Capabilities capabilities() const override;
    [[nodiscard]] std::optional<QString> text() const override;
    // Every target but TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS and DELETE (which describe or
    // act on the selection rather than hold data), up to 32 MiB together; each target gets a
    // second, all of them three. Atoms the server does not know are skipped.
    [[nodiscard]] ClipboardContent save() const override;
    bool restore(const ClipboardContent& content) override;
    void clear() override;
    // As UTF8_STRING, text/plain;charset=utf-8 and, when Latin-1 can hold it, STRING.
    bool setText(const QString& text) override;
    void watchForNewOwner() override;
    bool waitForNewOwner(std::chrono::milliseconds bound) override;
    // PRIMARY, when its owner is a window of the same X client as `window`.
    [[nodiscard]] std::optional<QString> selectionTextOf(WindowId window) const override;

  private:
    // Whether XFixes reports new owners to this connection.
    void watchOwners(bool watch);
    // Hands the content to a new keeper process; true once that owns the clipboard and offers
    // every format of the content.
    bool startKeeper(const ClipboardContent& content);
    [[nodiscard]] bool offersEvery(const ClipboardContent& content) const;

    std::unique_ptr<Connection> connection_;
};

}  // namespace mirulex::host
