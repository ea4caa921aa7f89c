#include "host/process_setup.h"

#include <unistd.h>

#include <QCoreApplication>

namespace mirulex::host {

void prepareProcess() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

}  // namespace mirulex::host
