#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace mirulex {

// The text of the element whose id is `id` in an HTML page, for an element that holds text
// alone, as a browser gives its innerText when white space is kept: line breaks as LF and
// character references decoded. None when no element has that id or its text is not closed.
[[nodiscard]] std::optional<QString> elementTextById(QStringView page, QStringView id);

}  // namespace mirulex
