#pragma once

#include <QString>
#include <optional>

#include "panes/web_text_document.h"

namespace mirulex::panes {

// The number as the page writes it: no unit, no grouping, no trailing zeros, a full stop as
// decimal mark (12, 10.5, -3).
[[nodiscard]] QString decimalText(float value);

// The style sheet text of a page build.
[[nodiscard]] QString pageStyleText(float fontSize, int innerHeight, const QString& foreColor,
                                    const QString& backColor);
// The body markup of a page build: the field "text", read-only when locked, disabled when not
// enabled.
[[nodiscard]] QString pageMarkupText(bool locked, bool enabled);

// The look of a pane's field. The colours are CSS colour values, kept and written as given.
struct WebTextProperties {
    QString BackColor = QStringLiteral("#FFFFFF");
    QString ForeColor;
    bool Enabled = true;
    bool Locked = false;
};

// A pane's stored state and the document it shows. There is no document until the blank page has
// loaded; until then every document step is skipped and only the stored state changes.
class WebTextPage {
  public:
    void loadBlankDocument();
    [[nodiscard]] WebTextDocument* document() { return document_ ? &*document_ : nullptr; }
    [[nodiscard]] const WebTextDocument* document() const {
        return document_ ? &*document_ : nullptr;
    }

    [[nodiscard]] WebTextProperties& properties() { return properties_; }
    [[nodiscard]] const WebTextProperties& properties() const { return properties_; }
    [[nodiscard]] const QString& storedText() const { return storedText_; }
    // The field "text" of the document, or null when there is no document or no such field.
    [[nodiscard]] TextField* field();
    [[nodiscard]] const TextField* field() const;

    // The field's current value becomes the stored text; without a field the stored text stays.
    QString readText();
    // Stores the value and writes it into the field at once.
    void writeText(const QString& value);

    // Adds a style sheet, replaces the body's markup (and so the field), hides the page's scroll
    // bars and puts the stored text into the new field.
    void build(float fontSize, int innerHeight);

  private:
    std::optional<WebTextDocument> document_;
    WebTextProperties properties_;
    QString storedText_;
};

}  // namespace mirulex::panes
