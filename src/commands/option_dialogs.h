#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace mirulex::commands {

// The font-size dialog of the entry menu::kFontSize.
inline constexpr QStringView kFontSizeTitle = u"フォントサイズ変更";
inline constexpr QStringView kFontSizePrompt = u"フォントサイズを入力して下さい\r\n(8～72)";
// Its buttons, whatever the desktop theme and Qt's catalogue would call them.
inline constexpr QStringView kFontSizeOk = u"OK";
inline constexpr QStringView kFontSizeCancel = u"キャンセル";
inline constexpr int kMinimumFontSize = 8;
inline constexpr int kMaximumFontSize = 72;

// A decimal number with optional blanks around it: an optional sign, digits with at most one
// decimal point (at least one digit), and an optional exponent ("e" or "E", optional sign,
// digits).
[[nodiscard]] bool isNumeric(QStringView text);

// The font size the dialog's answer sets: a numeric text rounded to the nearest whole number
// (ties to even) from 8 to 72. None otherwise, also for "" (the dialog was cancelled).
[[nodiscard]] std::optional<int> fontSizeFromInput(QStringView text);

// The About message: title, " Ver", major.minor.revision, a tab and the author.
[[nodiscard]] QString aboutText(QStringView title, int major, int minor, int revision);

}  // namespace mirulex::commands
