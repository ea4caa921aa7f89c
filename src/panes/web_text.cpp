#include "panes/web_text.h"

#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextLayout>
#include <algorithm>

#include "host/fontconfig/font_families.h"
#include "panes/field_style.h"
#include "panes/key_codes.h"
#include "panes/units.h"

namespace mirulex::panes {

// The native widget that shows the page: it fills the pane like a browser would, and the field
// covers its top part as high as the style sheet says.
class FieldEditor final : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

    void setFieldHeight(const int fieldHeight) {
        const QMargins margins(0, 0, 0, std::clamp(height() - fieldHeight, 0, height()));
        if (viewportMargins() != margins) {
            setViewportMargins(margins);
        }
    }
};

namespace {

void setColourIfValid(QPalette& palette, const QPalette::ColorRole role, const QString& cssColour,
                      const bool alsoWhenDisabled) {
    const QColor colour(cssColour);
    if (!colour.isValid()) {
        return;
    }
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    if (alsoWhenDisabled) {
        palette.setColor(QPalette::Disabled, role, colour);
    }
}

}  // namespace

WebText::WebText(QWidget* parent) : QWidget(parent), editor_(new FieldEditor(this)) {
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setTabChangesFocus(true);
    editor_->setAutoFillBackground(true);
    editor_->hide();
    editor_->installEventFilter(this);
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (TextField* const field = page_.field()) {
            // A text field's value ends its lines with CR LF, whatever the widget keeps.
            field->value =
                editor_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        }
    });
    // Like a browser's first navigation, the blank page completes once the event loop runs, so a
    // container can set Text and size the pane before there is a document.
    QMetaObject::invokeMethod(this, &WebText::onDocumentComplete, Qt::QueuedConnection);
}

void WebText::setBackColor(const QString& vNewValue) {
    page_.properties().BackColor = vNewValue;
    runResizeHandler();
    emit propertyChanged(QStringLiteral("BackColor"));
}

void WebText::setForeColor(const QString& vNewValue) {
    page_.properties().ForeColor = vNewValue;
    runResizeHandler();
    emit propertyChanged(QStringLiteral("ForeColor"));
}

void WebText::setEnabledState(const bool New_Enabled) {
    page_.properties().Enabled = New_Enabled;
    runResizeHandler();
    emit propertyChanged(QStringLiteral("Enabled"));
}

void WebText::setLocked(const bool New_Value) {
    page_.properties().Locked = New_Value;
    runResizeHandler();
    emit propertyChanged(QStringLiteral("Locked"));
}

void WebText::setFontSize(const float New_FontSize) {
    fontSize_ = New_FontSize;
    emit propertyChanged(QStringLiteral("FontSize"));
    Update();
}

QString WebText::Text() {
    return page_.readText();
}

void WebText::setText(const QString& New_Value) {
    page_.writeText(New_Value);
    emit propertyChanged(QStringLiteral("Text"));
    Update();
}

void WebText::Update() {
    buildPage();
}

void WebText::sSetFocus() {
    if (page_.field() != nullptr) {
        editor_->setFocus();
    }
}

void WebText::warmUpFonts() const {
    // Each script may take a font of its own.
    QTextLayout sample(QStringLiteral("日本語【にほんご】カタカナ abc"), editor_->font());
    sample.beginLayout();
    sample.createLine();
    sample.endLayout();
    QImage canvas(sample.boundingRect().size().toSize().expandedTo({1, 1}),
                  QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    sample.draw(&painter, {});
}

void WebText::onDocumentComplete() {
    page_.loadBlankDocument();
    buildPage();
}

void WebText::runResizeHandler() {
    page_.readText();
    editor_->setGeometry(0, 0, width(), height());
    buildPage();
}

void WebText::buildPage() {
    page_.build(fontSize_, height());
    showDocument();
}

// Brings the widget in line with the document; nothing else changes its content or look.
void WebText::showDocument() {
    const WebTextDocument* const document = page_.document();
    const TextField* const field = page_.field();
    if (field == nullptr) {
        editor_->hide();
        return;
    }
    // Every build writes a sheet, mostly the same one again: it is parsed once per text.
    const QString css =
        document->styleSheets().empty() ? QString() : document->styleSheets().back().cssText;
    if (!parsedStyle_ || parsedStyle_->first != css) {
        parsedStyle_.emplace(css, css.isEmpty() ? FieldStyle{} : parseFieldStyle(css));
    }
    const FieldStyle& style = parsedStyle_->second;

    QFont font = this->font();
    if (!style.fontFamily.isEmpty()) {
        font.setFamilies(host::fontFamiliesFor(style.fontFamily));
    }
    if (style.fontSizePx) {
        font.setPixelSize(std::max(1, static_cast<int>(roundHalfEven(*style.fontSizePx))));
    }
    // Each of these relays the field out even when nothing changes.
    if (editor_->font() != font) {
        editor_->setFont(font);
    }

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);  // the page's own background below the field
    setColourIfValid(palette, QPalette::Text, style.color, false);
    setColourIfValid(palette, QPalette::Base, style.backgroundColor, true);
    if (editor_->palette() != palette) {
        editor_->setPalette(palette);
    }

    editor_->setFieldHeight(style.heightPx ? static_cast<int>(roundHalfEven(*style.heightPx))
                                           : height());
    editor_->setReadOnly(field->readOnly);
    editor_->setEnabled(!field->disabled);
    // The new field's value comes from the document; it is not an edit to copy back. A field
    // that shows that value already keeps it: laying the same text out again would cost most
    // of a lookup and show nothing new.
    const QString value =
        QString(field->value).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (editor_->toPlainText() != value) {
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(value);
    }
    editor_->show();
}

void WebText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    runResizeHandler();
}

void WebText::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    sSetFocus();
}

// Keys reach the pane itself only while it holds the focus without a field to pass it to; keys
// of the field come through the event filter and must not be raised twice as they propagate.
void WebText::keyPressEvent(QKeyEvent* event) {
    if (hasFocus()) {
        raiseKeyEvent(*event);
    }
    QWidget::keyPressEvent(event);
}

void WebText::keyReleaseEvent(QKeyEvent* event) {
    if (hasFocus()) {
        raiseKeyEvent(*event);
    }
    QWidget::keyReleaseEvent(event);
}

bool WebText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        raiseKeyEvent(*static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void WebText::raiseKeyEvent(const QKeyEvent& event) {
    int keyCode = virtualKeyCode(static_cast<Qt::Key>(event.key()), event.modifiers());
    int shift = shiftState(event.modifiers());
    if (event.type() == QEvent::KeyRelease) {
        // Held keys repeat their KeyDown but are released once.
        if (!event.isAutoRepeat()) {
            emit KeyUp(keyCode, shift);
        }
        return;
    }
    emit KeyDown(keyCode, shift);
    if (int ascii = keyAscii(event.text()); ascii != 0) {
        emit KeyPress(ascii);
    }
}

}  // namespace mirulex::panes
