#pragma once

#include <QString>

#include "host/desktop.h"

namespace mirulex {

// The clipboard format of Unicode text, the only one the program reads or writes.
inline constexpr int CF_UNICODETEXT = 13;

// The text up to its first NUL character, the part of a clipboard text that counts.
[[nodiscard]] QString textBeforeNul(const QString& text);

// Empties the clipboard: no text and no data of any other kind remain.
void sClearClipboard(host::Clipboard& clipboard);

// The clipboard's text up to its first NUL character; "" when it holds no text.
[[nodiscard]] QString fGetClipboardText(const host::Clipboard& clipboard);

// Puts the text on the clipboard in place of everything it held, the empty text included.
// True when the clipboard accepted it; a format other than CF_UNICODETEXT stores nothing and
// gives false.
bool fSetClipboardText(host::Clipboard& clipboard, const QString& text, int format);

}  // namespace mirulex
