#pragma once

#include <QString>
#include <optional>

namespace mirulex::panes {

// What a style sheet says about the page's text field. A declaration that CSS would drop (a
// negative or unreadable length) is absent; the colours are the values as written.
struct FieldStyle {
    QString fontFamily;  // the first family named, without quotes
    std::optional<double> fontSizePx;
    std::optional<double> heightPx;
    QString color;
    QString backgroundColor;
};

[[nodiscard]] FieldStyle parseFieldStyle(const QString& cssText);

}  // namespace mirulex::panes
