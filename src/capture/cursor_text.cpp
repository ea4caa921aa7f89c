#include "capture/cursor_text.h"

#include <algorithm>

namespace mirulex {
namespace {

// An object without text of its own (an empty box, a container the search ended in) gives way
// to the window's title.
QString windowText(host::Desktop& desktop, const std::optional<host::AccessibleObject>& object,
                   host::WindowId window) {
    if (object && object->text && !object->text->isEmpty()) {
        return *object->text;
    }
    if (object && !object->name.isEmpty()) {
        return object->name;
    }
    return desktop.fGetWindowText(window);
}

bool isOnlySpaces(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

}  // namespace

QString fGetWindowTextAt(host::Desktop& desktop, QPoint screenPoint, host::WindowId window) {
    return windowText(desktop, desktop.accessibleObjectAt(screenPoint), window);
}

std::optional<QString> sGetCursorText(host::Desktop& desktop) {
    const QPoint point = desktop.cursorPosition();
    const std::optional<host::AccessibleObject> object = desktop.accessibleObjectAt(point);
    if (object && !isOnlySpaces(object->name)) {
        return object->name;
    }
    const host::WindowId window = desktop.windowFromPoint(point);
    if (window == 0) {
        return std::nullopt;
    }
    return windowText(desktop, object, window);
}

}  // namespace mirulex
