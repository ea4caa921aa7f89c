/*
 * Checks and converts the typed font size and composes the About message. isNumeric walks the text
 * once with a shared position that the helpers move forward, and fontSizeFromInput converts only
 * what it accepts.
 */
#include "commands/option_dialogs.h"

#include "panes/units.h"

namespace mirulex::commands {

namespace {

// Reads the digits from position; returns how many there were.
qsizetype skipDigits(QStringView text, qsizetype& position) {
    const qsizetype start = position;
    // Only ASCII digits count, so full-width digits make the text non-numeric.
    while (position < text.size() && text[position] >= u'0' && text[position] <= u'9') {
        ++position;
    }
    return position - start;
}

void skipSign(QStringView text, qsizetype& position) {
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
        ++position;
    }
}

}  // namespace

bool isNumeric(QStringView text) {
    const QStringView number = text.trimmed();
    qsizetype position = 0;
    skipSign(number, position);
    // Digits on both sides of the point are added up, so "8." and ".5" pass while "." and "+"
    // fail.
    qsizetype digits = skipDigits(number, position);
    if (position < number.size() && number[position] == u'.') {
        ++position;
        digits += skipDigits(number, position);
    }
    if (digits == 0) {
        return false;
    }
    if (position < number.size() && (number[position] == u'e' || number[position] == u'E')) {
        ++position;
        skipSign(number, position);
        // An exponent mark needs digits after it: "1e" and "1e+" are refused.
        if (skipDigits(number, position) == 0) {
            return false;
        }
    }
    // Anything left over refuses the text: "12pt" stops at position 2 of 4.
    return position == number.size();
}

std::optional<int> fontSizeFromInput(QStringView text) {
    if (!isNumeric(text)) {
        return std::nullopt;
    }
    // Overflowing exponents read as infinity and fall outside the range like any large number.
    const double rounded = roundHalfEven(text.trimmed().toDouble());
    // Testing after rounding lets 7.5 in as 8 and 72.5 as 72, while 72.6 becomes 73 and is
    // refused. It also has to precede the cast, since an int cannot hold infinity.
    if (!(rounded >= kMinimumFontSize && rounded <= kMaximumFontSize)) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

QString aboutText(QStringView title, int major, int minor, int revision) {
    return title.toString() + QStringLiteral(" Ver") + QString::number(major) + u'.' +
           QString::number(minor) + u'.' + QString::number(revision) + u'\t' +
           QStringLiteral("作者 ぽるたん");
}

}  // namespace mirulex::commands
