/*
 * Turns off the xcb platform's OpenGL integration through the environment; a variable already set,
 * even to empty, is kept.
 */
#include "host/qt/raster_drawing.h"

#include <QByteArray>
#include <QtGlobal>

namespace mirulex::host {

void drawWithoutOpenGL() {
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", QByteArrayLiteral("none"));
    }
}

}  // namespace mirulex::host
