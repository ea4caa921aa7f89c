#include "host/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

namespace mirulex::host {

std::optional<QString> SystemClipboard::text() const {
    const QMimeData* const data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

void SystemClipboard::clear() {
    QGuiApplication::clipboard()->clear();
}

bool SystemClipboard::setText(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data.release());
    // Reading back tells whether the platform took it (on X11: whether we became the owner).
    return this->text() == text;
}

}  // namespace mirulex::host
