#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mirulex::host {

inline const QString kBlankPage = QStringLiteral("about:blank");

// Every spelling of the blank page's address ("about:Blank", blanks around it).
[[nodiscard]] inline bool isBlankPage(const QString& url) {
    return url.trimmed().compare(kBlankPage, Qt::CaseInsensitive) == 0;
}

// What a browser keeps while it stands in for a blank page without an engine: the load of that
// page, completed from the event loop like any navigation unless another navigation came first;
// what is written into the page until an engine takes the writes over (Write: how the browser
// replays one); and the body as last written through the browser, so that a read right after a
// write sees it. The browsers of the program and of the module share it.
template <typename Write>
class BlankPage {
  public:
    // Another navigation began: a pending load of the blank page no longer completes. The count
    // also tells a browser's own late answers apart from the navigation they belonged to.
    quint64 supersede() { return ++serial_; }
    [[nodiscard]] quint64 serial() const { return serial_; }

    // Runs loaded from context's event loop, unless another navigation came first.
    void load(QObject& context, std::function<void()> loaded) {
        QMetaObject::invokeMethod(
            &context,
            [this, serial = supersede(), loaded = std::move(loaded)] {
                if (serial == serial_) {
                    loaded();
                }
            },
            Qt::QueuedConnection);
    }

    void keep(Write write) { writes_.push_back(std::move(write)); }
    [[nodiscard]] bool hasWrites() const { return !writes_.empty(); }
    [[nodiscard]] std::vector<Write> takeWrites() { return std::exchange(writes_, {}); }
    void dropWrites() { writes_.clear(); }

    void setBody(const QString& html) { body_ = html; }
    void forgetBody() { body_.reset(); }
    [[nodiscard]] const std::optional<QString>& body() const { return body_; }

  private:
    quint64 serial_ = 0;
    std::vector<Write> writes_;
    std::optional<QString> body_;
};

}  // namespace mirulex::host
