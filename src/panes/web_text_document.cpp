/*
 * Models the small part of an HTML document that a pane needs: named style sheets and one text
 * field. Setting the body's markup parses it at once into the field, which callers then look up by
 * name and edit in place through the returned pointer. Such edits live in the field alone; the
 * stored markup does not change.
 */
#include "panes/web_text_document.h"

#include <QRegularExpression>

namespace mirulex::panes {

namespace {

// Attributes of a start tag: name="value", name='value', name=value or a bare name.
const QRegularExpression& attributePattern() {
    static const QRegularExpression pattern(
        R"re(([^\s=/>]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?)re");
    return pattern;
}

}  // namespace

std::optional<TextField> parseTextField(const QString& markup) {
    // The lazy content match stops at the first closing tag, or takes the rest of the markup when
    // there is none.
    static const QRegularExpression element(
        R"(<textarea(\s[^>]*)?>(.*?)(?:</textarea\s*>|$))",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = element.match(markup);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    TextField field;
    field.value = match.captured(2);
    auto attributes = attributePattern().globalMatch(match.captured(1));
    while (attributes.hasNext()) {
        const QRegularExpressionMatch attribute = attributes.next();
        const QString name = attribute.captured(1).toLower();
        if (name == u"name") {
            // At most one of the three value groups takes part in a match and the others are
            // empty, so joining them gives the value whichever quoting was used.
            field.name = attribute.captured(2) + attribute.captured(3) + attribute.captured(4);
        } else if (name == u"readonly") {
            // The attribute's presence alone counts, as in HTML: readonly="false" also makes the
            // field read-only.
            field.readOnly = true;
        } else if (name == u"disabled") {
            field.disabled = true;
        }
    }
    return field;
}

void WebTextDocument::createStyleSheet(const QString& href, const QString& cssText) {
    // Every page build writes its sheet again: the new one replaces the old of that name, so a
    // long session keeps one sheet per name.
    std::erase_if(styleSheets_, [&href](const StyleSheet& sheet) { return sheet.href == href; });
    // Appending puts the newest sheet last, where WebText::showDocument reads it.
    styleSheets_.push_back({.href = href, .cssText = cssText});
}

void WebTextDocument::setBodyInnerHtml(const QString& markup) {
    bodyInnerHtml_ = markup;
    // The old field goes along with what was typed into it, so fetch the field again after this
    // call instead of using an earlier pointer.
    field_ = parseTextField(markup);
}

bool WebTextDocument::fieldIsNamed(const QString& name) const {
    return field_ && field_->name.compare(name, Qt::CaseInsensitive) == 0;
}

TextField* WebTextDocument::elementByName(const QString& name) {
    return fieldIsNamed(name) ? &*field_ : nullptr;
}

const TextField* WebTextDocument::elementByName(const QString& name) const {
    return fieldIsNamed(name) ? &*field_ : nullptr;
}

}  // namespace mirulex::panes
