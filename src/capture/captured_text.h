#pragma once

#include <QString>

namespace mirulex {

// Text read from another application goes into the input pane at most this long: a lookup needs
// no more, and laying out megabytes would hold the window for minutes.
inline constexpr qsizetype kMaxCapturedChars = 4096;

// The text cut to kMaxCapturedChars, never between the two halves of a character.
[[nodiscard]] QString capturedText(const QString& text);

}  // namespace mirulex
