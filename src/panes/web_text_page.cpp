/*
 * Generates a pane's page from its stored text and properties, and keeps that text in step with
 * the page's field. readText copies from field to store, writeText sets both, and build makes a
 * new field and fills it from the store. Typed text therefore survives a build only if readText
 * ran first, as WebText::runResizeHandler does.
 */
#include "panes/web_text_page.h"

#include <array>
#include <charconv>

namespace mirulex::panes {

QString decimalText(const float value) {
    // to_chars writes the shortest digits that read back as the same float and ignores the locale,
    // so 12 stays "12" and the decimal mark is a full stop.
    std::array<char, 64> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::fixed);
    if (error != std::errc{}) {
        return QString::number(static_cast<double>(value), 'g', 9);
    }
    return QString::fromLatin1(digits.data(), end - digits.data());
}

QString pageStyleText(const float fontSize, const int innerHeight, const QString& foreColor,
                      const QString& backColor) {
    // A pane 100 pixels high gives "height: 95". Below 5 pixels the height turns negative;
    // parseFieldStyle then leaves it out and WebText::showDocument uses the pane's full height.
    return QStringLiteral(R"(body {margin: 0;} textarea{font-family:"Arial"; font-size:)") +
           decimalText(fontSize) + QStringLiteral("; Width:100%; height: ") +
           decimalText(static_cast<float>(innerHeight - 5)) + QStringLiteral("; border: 0px;") +
           QStringLiteral(" Color:") + foreColor + QStringLiteral("; background-color:") +
           backColor + QStringLiteral(";}");
}

QString pageMarkupText(const bool locked, const bool enabled) {
    QString markup = QStringLiteral(R"(<html><body><p><TEXTAREA name="text" rows="3")");
    if (locked) {
        markup += QStringLiteral(R"( readonly="readonly")");
    }
    if (!enabled) {
        markup += QStringLiteral(R"( disabled="disabled")");
    }
    return markup + QStringLiteral("></TEXTAREA></p></body></html>");
}

void WebTextPage::loadBlankDocument() {
    // Replaces any earlier document with an empty one. Stored text and properties stay, and there
    // is no field until build writes the markup.
    document_.emplace();
}

TextField* WebTextPage::field() {
    return document_ ? document_->elementByName(QStringLiteral("text")) : nullptr;
}

const TextField* WebTextPage::field() const {
    return document_ ? document_->elementByName(QStringLiteral("text")) : nullptr;
}

QString WebTextPage::readText() {
    if (const TextField* const current = field()) {
        storedText_ = current->value;
    }
    return storedText_;
}

void WebTextPage::writeText(const QString& value) {
    // Stored even when there is no field, so text set before the blank page has loaded shows up
    // with the first build.
    storedText_ = value;
    if (TextField* const current = field()) {
        current->value = value;
    }
}

void WebTextPage::build(const float fontSize, const int innerHeight) {
    if (!document_) {
        return;
    }
    document_->createStyleSheet(
        QStringLiteral("style.css"),
        pageStyleText(fontSize, innerHeight, properties_.ForeColor, properties_.BackColor));
    document_->setBodyInnerHtml(pageMarkupText(properties_.Locked, properties_.Enabled));
    document_->setBodyOverflow(QStringLiteral("hidden"));
    // The markup just set declares an empty field, so it must be looked up after that step and
    // given the stored text, or each rebuild would blank the pane.
    if (TextField* const current = field()) {
        current->value = storedText_;
    }
}

}  // namespace mirulex::panes
