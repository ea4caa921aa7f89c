#include "app/app_icon.h"

#include "core/app_identity.h"

namespace mirulex {

QIcon applicationIcon() {
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128}) {
        builtIn.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
    }
    return QIcon::fromTheme(kDesktopEntryId, builtIn);
}

}  // namespace mirulex
