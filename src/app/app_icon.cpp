/*
 * Builds the program's icon from five PNG resources and lets a theme's icon take its place.
 */
#include "app/app_icon.h"

#include <QApplication>

#include "core/app_identity.h"

namespace mirulex {

QIcon builtInIcon() {
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128}) {
        builtIn.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
    }
    return builtIn;
}

void adoptThemeIcon() {
    const QIcon themed = QIcon::fromTheme(kDesktopEntryId);
    // An icon without sizes would draw nothing, so the present one stays.
    if (!themed.isNull() && !themed.availableSizes().isEmpty()) {
        QApplication::setWindowIcon(themed);
    }
}

}  // namespace mirulex
