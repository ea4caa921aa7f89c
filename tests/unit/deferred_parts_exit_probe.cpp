// Preloads the library named by its argument and quits as soon as the library's initialiser
// has begun.
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include "app/deferred_parts.h"

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    mirulex::setDeferredPartsPath(QString::fromLocal8Bit(argv[1]));
    mirulex::preloadDeferredParts();
    const QString started = qEnvironmentVariable("MIRULEX_INITIALISER_STARTED");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&started] {
        if (QFile::exists(started)) {
            QCoreApplication::quit();
        }
    });
    poll.start(1);
    return QCoreApplication::exec();
}
