#include "capture/cursor_text.h"

#include <algorithm>

namespace mirulex {
namespace {

QString windowText(host::Desktop& desktop, const std::optional<host::AccessibleObject>& object,
                   host::WindowId window) {
    return object ? object->text.value_or(object->name) : desktop.fGetWindowText(window);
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
