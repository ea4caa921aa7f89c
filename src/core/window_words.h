#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace mirulex {

// The high 16 bits of a message argument, read as a signed number (-32768 to 32767).
[[nodiscard]] std::int16_t fHiWord(std::int32_t value);

// The low 16 bits of a message argument, read as a signed number.
[[nodiscard]] std::int16_t fLoWord(std::int32_t value);

// The part of the path before its last "/"; "" when the path has none.
[[nodiscard]] QString fGetParentFolder(QStringView path);

}  // namespace mirulex
