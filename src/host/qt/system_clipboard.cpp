/*
 * Reads and writes the clipboard through QMimeData, asking QGuiApplication for it on every call
 * and keeping no copy of its own. What save collects, the bytes of each MIME format under its
 * name, is what restore puts back. Both restore and setText judge success by comparing what the
 * clipboard then returns with what was written.
 */
#include "host/qt/system_clipboard.h"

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

ClipboardContent SystemClipboard::save() const {
    ClipboardContent content;
    const QMimeData* const data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return content;
    }
    for (const QString& mimeType : data->formats()) {
        const QByteArray name = mimeType.toUtf8();
        content.formats.append({name, name, 8, data->data(mimeType)});
    }
    return content;
}

bool SystemClipboard::restore(const ClipboardContent& content) {
    // Empty content stands for an empty clipboard, so this clears and reports success without
    // reading back.
    if (content.isEmpty()) {
        clear();
        return true;
    }
    auto data = std::make_unique<QMimeData>();
    for (const ClipboardContent::Format& format : content.formats) {
        data->setData(QString::fromUtf8(format.name), format.data);
    }
    // The clipboard takes ownership of the QMimeData, hence release.
    QGuiApplication::clipboard()->setMimeData(data.release());
    // Reading back tells whether the platform took it.
    return save() == content;
}

void SystemClipboard::clear() {
    QGuiApplication::clipboard()->clear();
}

bool SystemClipboard::setText(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data.release());
    return this->text() == text;
}

}  // namespace mirulex::host
