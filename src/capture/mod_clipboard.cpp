/*
 * Wraps host::Clipboard so that text read through it ends at the first NUL and only one format is
 * written.
 */
#include "capture/mod_clipboard.h"

namespace mirulex {

void sClearClipboard(host::Clipboard& clipboard) {
    clipboard.clear();
}

QString textBeforeNul(const QString& text) {
    // Without a NUL indexOf gives -1; a leading NUL gives 0 and so an empty result.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString fGetClipboardText(const host::Clipboard& clipboard) {
    return textBeforeNul(clipboard.text().value_or(QString()));
}

bool fSetClipboardText(host::Clipboard& clipboard, const QString& text, int format) {
    if (format != CF_UNICODETEXT) {
        return false;
    }
    return clipboard.setText(text);
}

}  // namespace mirulex
