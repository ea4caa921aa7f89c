#pragma once

#include <QByteArray>
#include <QStringView>

namespace mirulex {

// The text in code page 932, with one "?" for each character the code page lacks
// (a surrogate pair is one character; a lone surrogate is one, too).
[[nodiscard]] QByteArray toAnsiCodePage(QStringView text);

// Number of bytes the text takes in code page 932.
[[nodiscard]] int fAnsiByteLen(QStringView text);

// True when the text holds a character that stays a two-byte character of code page 932
// once full-width Latin is folded to ASCII and katakana to hiragana: kana, kanji, Japanese
// punctuation.
[[nodiscard]] bool fIsJapanese(QStringView text);

}  // namespace mirulex
