#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace mirulex::panes {

struct StyleSheet {
    QString href;
    QString cssText;
};

// The multi-line text field of the page, as its markup declared it and as the user edited it.
struct TextField {
    QString name;
    QString value;
    bool readOnly = false;
    bool disabled = false;
};

// The document a pane shows: what its page build writes, and the one text field that the body's
// markup declares. Replacing the body's markup replaces the field, and its value with it.
class WebTextDocument {
  public:
    void createStyleSheet(const QString& href, const QString& cssText);
    // One sheet per name, in the order they were last written; the last one decides.
    [[nodiscard]] const std::vector<StyleSheet>& styleSheets() const { return styleSheets_; }

    void setBodyInnerHtml(const QString& markup);
    [[nodiscard]] const QString& bodyInnerHtml() const { return bodyInnerHtml_; }

    void setBodyOverflow(const QString& overflow) { bodyOverflow_ = overflow; }
    [[nodiscard]] const QString& bodyOverflow() const { return bodyOverflow_; }

    // The element of that name (compared without regard to case), or null when there is none.
    [[nodiscard]] TextField* elementByName(const QString& name);
    [[nodiscard]] const TextField* elementByName(const QString& name) const;

  private:
    [[nodiscard]] bool fieldIsNamed(const QString& name) const;

    std::vector<StyleSheet> styleSheets_;
    QString bodyInnerHtml_;
    QString bodyOverflow_;
    std::optional<TextField> field_;
};

// The first TEXTAREA element of a markup text, or none.
[[nodiscard]] std::optional<TextField> parseTextField(const QString& markup);

}  // namespace mirulex::panes
