#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "panes/field_style.h"
#include "panes/web_text_page.h"

namespace mirulex::panes {

class FieldEditor;

// The program's multi-line text box: a pane showing a generated page whose only content is the
// text field "text". Font size, colours, read-only and disabled state are written into that page,
// so changing any of them rebuilds it; reading Text takes what the user typed.
class WebText : public QWidget {
    Q_OBJECT
  public:
    explicit WebText(QWidget* parent = nullptr);

    [[nodiscard]] QString BackColor() const { return page_.properties().BackColor; }
    void setBackColor(const QString& vNewValue);
    [[nodiscard]] QString ForeColor() const { return page_.properties().ForeColor; }
    void setForeColor(const QString& vNewValue);
    // Whether the field takes input; apart from QWidget's own enabled state.
    [[nodiscard]] bool Enabled() const { return page_.properties().Enabled; }
    void setEnabledState(bool New_Enabled);
    [[nodiscard]] bool Locked() const { return page_.properties().Locked; }
    void setLocked(bool New_Value);
    [[nodiscard]] float FontSize() const { return fontSize_; }
    void setFontSize(float New_FontSize);
    // The field's current value, which also becomes the stored text; the stored text while there
    // is no field.
    QString Text();
    void setText(const QString& New_Value);

    // Rebuilds the page from the stored state, dropping what was typed since Text was last read.
    void Update();
    void sSetFocus();
    // Lays out and draws a sample of kana, kanji and Latin letters in the field's font off
    // screen, so that the first text shown does not wait for its fonts to be found and loaded.
    void warmUpFonts() const;

  signals:
    // Raised for every key that reaches the pane, the field included, before the field handles
    // it. Codes are Windows virtual-key codes; Shift is 1 Shift | 2 Ctrl | 4 Alt. Connect
    // directly: the arguments are references.
    void KeyDown(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void KeyUp(int& KeyCode, int& Shift);
    // A property was set; the host's saved state of the pane is out of date.
    void propertyChanged(const QString& name);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onDocumentComplete();
    void runResizeHandler();
    void buildPage();
    void showDocument();
    void raiseKeyEvent(const QKeyEvent& event);

    WebTextPage page_;
    // The last style sheet text shown, and what it says of the field.
    std::optional<std::pair<QString, FieldStyle>> parsedStyle_;
    float fontSize_ = 12;
    FieldEditor* editor_;
};

}  // namespace mirulex::panes
