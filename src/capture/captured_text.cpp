/*
 * Cuts long text at 4096 UTF-16 units, or at 4095 when the unit at index 4096 is a low surrogate.
 */
#include "capture/captured_text.h"

namespace mirulex {

QString capturedText(const QString& text) {
    if (text.size() <= kMaxCapturedChars) {
        return text;
    }
    const qsizetype end =
        text.at(kMaxCapturedChars).isLowSurrogate() ? kMaxCapturedChars - 1 : kMaxCapturedChars;
    return text.left(end);
}

}  // namespace mirulex
