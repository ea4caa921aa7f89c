#pragma once

#include <QString>
#include <QStringList>

namespace mirulex::host {

// The installed families that stand for a family a page asks for: first the font the font
// configuration puts in its place for Latin text (a metric-compatible substitute for a family
// that is not installed), then the configuration's Japanese font, which draws what the first
// lacks. Without the second, text in Japanese would fall back to whatever font the locale
// suggests, Chinese glyph forms included.
[[nodiscard]] QStringList fontFamiliesFor(const QString& requested);

}  // namespace mirulex::host
