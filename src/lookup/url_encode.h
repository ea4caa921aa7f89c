#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace mirulex {

// Encodes text as a URL query value: UTF-8 percent escapes, space as "+", and only
// @ * - . _ and ASCII letters and digits left as they are.
[[nodiscard]] QString fUrlEncode(QStringView text);

// Encodes text as a browser's form sends a field of it (application/x-www-form-urlencoded,
// UTF-8): every line break as CR LF, space as "+", only * - . _ and ASCII letters and digits left
// as they are, and a lone surrogate as U+FFFD.
[[nodiscard]] QString formFieldEncode(QStringView text);

// Decodes a response body from UTF-8, skipping bytes that begin no valid sequence.
[[nodiscard]] QString fUTF8ToString(const QByteArray& bytes);

// Turns the few escapes the translation pages leave in their result into plain text.
[[nodiscard]] QString fUnescapeResult(QString text);

}  // namespace mirulex
