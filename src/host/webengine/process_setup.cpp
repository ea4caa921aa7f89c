#include "host/webengine/process_setup.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <utility>

// Qt Gui's setter of the process's shared OpenGL context, exported for Qt's own modules.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace mirulex::host {

void prepareEngineProcess() {
    static bool prepared = false;
    if (std::exchange(prepared, true)) {
        return;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The engine reads the format of the process's shared OpenGL context, which only a program
    // that links the engine gets made at its start. A context that is never created answers
    // with the default format and loads no OpenGL driver; nothing draws through it.
    if (QOpenGLContext::globalShareContext() == nullptr) {
        auto* context = new QOpenGLContext(QCoreApplication::instance());
        context->setFormat(QSurfaceFormat::defaultFormat());
        qt_gl_set_global_share_context(context);
    }
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags.append(flags.isEmpty() ? "--disable-gpu" : " --disable-gpu");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

}  // namespace mirulex::host
