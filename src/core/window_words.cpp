/*
 * Splits a packed 32-bit value into signed halves and cuts the last part off a path.
 */
#include "core/window_words.h"

namespace mirulex {

namespace {

// Qt spells paths with "/" on every platform.
constexpr QChar kPathSeparator = u'/';

}  // namespace

std::int16_t fHiWord(std::int32_t value) {
    // Unsigned, so the shift brings in zeros: 0xFFFE0003 gives -2 here and 3 in fLoWord.
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(value) >> 16U);
}

std::int16_t fLoWord(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(value) & 0xFFFFU);
}

QString fGetParentFolder(QStringView path) {
    const qsizetype separator = path.lastIndexOf(kPathSeparator);
    if (separator < 0) {
        return {};
    }
    return path.first(separator).toString();
}

}  // namespace mirulex
