#include "host/qt/shell_open.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "core/window_words.h"

namespace mirulex::host {

namespace {

bool isWebAddress(const QString& file) {
    return file.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
           file.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

// The address to hand to the desktop; invalid for anything that is neither an absolute path
// nor an http(s) address, so that no other scheme or relative name is ever launched.
QUrl urlOf(const QString& file) {
    if (isWebAddress(file)) {
        return QUrl(file, QUrl::StrictMode);
    }
    if (QDir::isAbsolutePath(file)) {
        return QUrl::fromLocalFile(file);
    }
    return {};
}

}  // namespace

QString ownFolderMarker() {
    return QString(QChar(u'\0'));
}

bool fShellOpen(const QString& file, const QString& parameters, QString& directory) {
    if (directory == ownFolderMarker()) {
        // An address holds "/" too, but has no folder to start in.
        directory = isWebAddress(file) ? QString() : fGetParentFolder(file);
    }
    const QUrl url = urlOf(file);
    if (!url.isValid() || !parameters.isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace mirulex::host
