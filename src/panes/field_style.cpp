/*
 * Reads the look of the page's text field out of style sheet text by pattern matching, not by a
 * full CSS parse. The body of the first textarea rule is cut at its semicolons, each piece is
 * split at its first colon, and the known properties fill a FieldStyle, with lengths going through
 * parseLength. Without such a rule the result stays empty.
 */
#include "panes/field_style.h"

#include <QRegularExpression>

namespace mirulex::panes {

namespace {

// A length in pixels; unitless numbers count as pixels on these pages.
std::optional<double> parseLength(const QString& value) {
    static const QRegularExpression length(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+))\s*(?:px)?\s*$)",
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = length.match(value);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const double pixels = match.captured(1).toDouble();
    // "-3px" matches the pattern but is dropped here, while "2em" already failed to match; "12"
    // and "12px" both give 12.
    return pixels < 0 ? std::nullopt : std::optional(pixels);
}

}  // namespace

FieldStyle parseFieldStyle(const QString& cssText) {
    static const QRegularExpression rule(R"(textarea\s*\{([^}]*)\})",
                                         QRegularExpression::CaseInsensitiveOption);
    FieldStyle style;
    const QRegularExpressionMatch match = rule.match(cssText);
    if (!match.hasMatch()) {
        return style;
    }
    for (const QString& declaration : match.captured(1).split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        // A rule that ends in a semicolon leaves an empty last piece, which has no colon to split
        // at.
        if (colon < 0) {
            continue;
        }
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed();
        if (property == u"font-family") {
            style.fontFamily = value.section(u',', 0, 0).trimmed().remove(u'"').remove(u'\'');
        } else if (property == u"font-size") {
            style.fontSizePx = parseLength(value);
        } else if (property == u"height") {
            style.heightPx = parseLength(value);
        } else if (property == u"color") {
            style.color = value;
        } else if (property == u"background-color") {
            style.backgroundColor = value;
        }
    }
    return style;
}

}  // namespace mirulex::panes
