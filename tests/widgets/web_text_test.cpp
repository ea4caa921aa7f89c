/*
 * Checks a WebText pane against the QPlainTextEdit found among its children. The fixture gives
 * each test a fresh, shown pane, and the field becomes visible only after loadDocument() has run
 * the event loop, so tests that look at the field or type into it call that first. Key events are
 * sent straight to the field, and their effect is read from pane.Text(), the field's own state or
 * the pane's signals. A parameterised suite pairs Qt keys with the code and shift value that
 * KeyDown and KeyUp carry.
 */
#include "panes/web_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRawFont>
#include <QTextLayout>
#include <functional>
#include <ostream>

namespace mirulex::panes {
namespace {

// sendEvent() delivers before it returns and does not take ownership, so the event can live on the
// stack and a test can check the outcome on its next line without waiting.
void sendKey(QWidget* to, const QEvent::Type type, const Qt::Key key,
             const Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
             const bool autoRepeat = false) {
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(to, &event);
}

// Sends one UTF-16 unit per press and release. The key is Key_unknown, so the character travels
// only in the event's text.
void typeText(QWidget* to, const QString& text) {
    for (const QChar c : text) {
        sendKey(to, QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        sendKey(to, QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
}

class WebTextTest : public testing::Test {
  protected:
    WebTextTest() {
        // StyleSheetDecidesTheFieldsLook depends on this height: it expects a viewport of 36 from
        // 41.
        pane.resize(200, 41);
        pane.show();
    }

    // The blank page completes from the event loop, as a browser's first navigation would.
    static void loadDocument() { QCoreApplication::processEvents(); }
    // Searches on each call instead of keeping a pointer, so a test still finds the field if the
    // pane replaces it. Gives null when there is none.
    [[nodiscard]] QPlainTextEdit* field() const { return pane.findChild<QPlainTextEdit*>(); }

    WebText pane;
};

TEST_F(WebTextTest, TextSetBeforeTheDocumentReadsBackAndShowsOnceLoaded) {
    pane.setText(QStringLiteral("読み込み前"));
    EXPECT_EQ(pane.Text(), QStringLiteral("読み込み前"));
    // The field is already a child of the pane here, only hidden. isVisible() also needs the
    // parents shown, hence the show() in the fixture.
    EXPECT_FALSE(field()->isVisible());

    loadDocument();
    EXPECT_TRUE(field()->isVisible());
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("読み込み前"));
    EXPECT_EQ(pane.Text(), QStringLiteral("読み込み前"));
}

TEST_F(WebTextTest, FocusGoesIntoTheFieldOnlyOnceItExists) {
    pane.sSetFocus();
    // focusWidget() names the child that last asked for focus, whether or not the window is
    // active. The request is made again after the load, so the test does not rely on an early one
    // being remembered.
    EXPECT_EQ(pane.focusWidget(), nullptr);
    loadDocument();
    pane.sSetFocus();
    EXPECT_EQ(pane.focusWidget(), field());
}

TEST_F(WebTextTest, TextReadsBackExactlyAsSet) {
    loadDocument();
    // QPlainTextEdit would hand "\r\n" back as "\n", so an exact match needs the string as it was
    // set, not the field's copy. The tab and the final blank would show up any trimming.
    const QString value = QStringLiteral("一\r\n二\t三 ");
    pane.setText(value);
    EXPECT_EQ(pane.Text(), value);
}

TEST_F(WebTextTest, ReadingTextReturnsWhatWasTyped) {
    loadDocument();
    pane.setText(QStringLiteral("abc"));
    // Makes the result independent of where setText() leaves the cursor: typed at the start, the
    // text would read "defabc".
    field()->moveCursor(QTextCursor::End);
    typeText(field(), QStringLiteral("def"));
    EXPECT_EQ(pane.Text(), QStringLiteral("abcdef"));
}

TEST_F(WebTextTest, ResizeAndPropertySettersKeepWhatWasTyped) {
    // Enabled and Locked get the values that leave the field editable, because one pane serves all
    // the rounds and later ones must still be able to type.
    const std::vector<std::pair<const char*, std::function<void(WebText&)>>> rebuilds = {
        {"resize", [](WebText& p) { p.resize(300, 80); }},
        {"BackColor", [](WebText& p) { p.setBackColor(QStringLiteral("#EEEEEE")); }},
        {"ForeColor", [](WebText& p) { p.setForeColor(QStringLiteral("blue")); }},
        {"Enabled", [](WebText& p) { p.setEnabledState(true); }},
        {"Locked", [](WebText& p) { p.setLocked(false); }},
    };
    loadDocument();
    for (const auto& [what, rebuild] : rebuilds) {
        pane.setText(QStringLiteral("stored"));
        field()->moveCursor(QTextCursor::End);
        typeText(field(), QStringLiteral("+typed"));
        rebuild(pane);
        EXPECT_EQ(field()->toPlainText(), QStringLiteral("stored+typed")) << what;
        EXPECT_EQ(pane.Text(), QStringLiteral("stored+typed")) << what;
    }
}

TEST_F(WebTextTest, UpdateAndFontSizeBringBackTheStoredText) {
    // Unlike the changes in the test above, these two drop what was typed and return to the string
    // last given to setText(). Where the cursor stands does not matter, since the typed part is
    // thrown away.
    const std::vector<std::pair<const char*, std::function<void(WebText&)>>> rebuilds = {
        {"Update", [](WebText& p) { p.Update(); }},
        {"FontSize", [](WebText& p) { p.setFontSize(14); }},
    };
    loadDocument();
    for (const auto& [what, rebuild] : rebuilds) {
        pane.setText(QStringLiteral("stored"));
        typeText(field(), QStringLiteral("typed"));
        rebuild(pane);
        EXPECT_EQ(field()->toPlainText(), QStringLiteral("stored")) << what;
        EXPECT_EQ(pane.Text(), QStringLiteral("stored")) << what;
    }
}

TEST_F(WebTextTest, SettersTellTheHostWhatChanged) {
    QStringList changed;
    QObject::connect(&pane, &WebText::propertyChanged,
                     [&changed](const QString& name) { changed << name; });
    pane.setBackColor(QStringLiteral("#000000"));
    pane.setForeColor(QStringLiteral("#FFFFFF"));
    pane.setEnabledState(false);
    pane.setLocked(true);
    pane.setFontSize(9);
    pane.setText(QStringLiteral("x"));
    // Comparing the whole list checks the order too, and fails on a signal that is missing or
    // raised twice. No document has been loaded, so the setters must announce and store their
    // values without one.
    EXPECT_EQ(changed,
              (QStringList{"BackColor", "ForeColor", "Enabled", "Locked", "FontSize", "Text"}));
    EXPECT_EQ(pane.BackColor(), QStringLiteral("#000000"));
    EXPECT_EQ(pane.ForeColor(), QStringLiteral("#FFFFFF"));
    EXPECT_FALSE(pane.Enabled());
    EXPECT_TRUE(pane.Locked());
    EXPECT_EQ(pane.FontSize(), 9.0F);
}

TEST_F(WebTextTest, StyleSheetDecidesTheFieldsLook) {
    loadDocument();
    EXPECT_EQ(field()->geometry(), pane.rect());
    // The viewport is 5 pixels shorter than the pane at both sizes tested, 41 to 36 here and 60 to
    // 55 below, although the font grows from 12 to 20 in between.
    EXPECT_EQ(field()->viewport()->height(), 36);
    EXPECT_EQ(field()->font().pixelSize(), 12);
    EXPECT_EQ(field()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(field()->testAttribute(Qt::WA_InputMethodEnabled));

    pane.setFontSize(20);
    pane.setBackColor(QStringLiteral("#00FF00"));
    pane.setForeColor(QStringLiteral("red"));
    pane.resize(200, 60);
    EXPECT_EQ(field()->geometry(), pane.rect());
    EXPECT_EQ(field()->viewport()->height(), 55);
    EXPECT_EQ(field()->font().pixelSize(), 20);
    EXPECT_EQ(field()->palette().color(QPalette::Base), QColor(Qt::green));
    EXPECT_EQ(field()->palette().color(QPalette::Text), QColor(Qt::red));
}

// The fonts that draw each run of the text in the field's font, in order.
QStringList drawingFamilies(const QFont& font, const QString& text) {
    // glyphRuns() covers only text placed on a line, so one is created between beginLayout() and
    // endLayout(). A run has a single font, so a fallback font shows up under its own name.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families << run.rawFont().familyName();
    }
    return families;
}

// What the font configuration's own tool names for a pattern.
QString fcMatch(const QString& pattern) {
    QProcess tool;
    tool.start(QStringLiteral("fc-match"),
               {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), pattern});
    // An empty result means the tool did not start or did not finish in time; the caller asserts
    // against that before comparing names.
    return tool.waitForFinished() ? QString::fromUtf8(tool.readAllStandardOutput()) : QString();
}

// The page asks for Arial: Latin text is drawn in the font the configuration puts in its place,
// and Japanese in the configuration's Japanese font, never in a Chinese one.
TEST_F(WebTextTest, ArialComesThroughTheFontConfigurationWithAJapaneseFallback) {
    loadDocument();
    const QString latin = fcMatch(QStringLiteral("Arial:lang=en"));
    const QString japanese = fcMatch(QStringLiteral("sans-serif:lang=ja"));
    ASSERT_FALSE(latin.isEmpty());
    ASSERT_FALSE(japanese.isEmpty());

    EXPECT_EQ(QFontInfo(field()->font()).family(), latin);
    const QStringList hello = drawingFamilies(field()->font(), QStringLiteral("Hello"));
    EXPECT_EQ(hello, QStringList{latin});
    // This character is shaped differently in Japanese and Chinese fonts, so the choice of
    // fallback matters. The size is asserted first because front() needs a non-empty list.
    const QStringList kanji = drawingFamilies(field()->font(), QStringLiteral("直"));
    ASSERT_EQ(kanji.size(), 1);
    EXPECT_EQ(kanji.front(), japanese);
    EXPECT_TRUE(QFontDatabase::writingSystems(kanji.front()).contains(QFontDatabase::Japanese));
}

TEST_F(WebTextTest, LockedFieldRejectsTypingAndDisabledFieldTakesNoInput) {
    loadDocument();
    pane.setText(QStringLiteral("fixed"));
    pane.setLocked(true);
    typeText(field(), QStringLiteral("typed"));
    EXPECT_TRUE(field()->isReadOnly());
    EXPECT_EQ(pane.Text(), QStringLiteral("fixed"));

    pane.setEnabledState(false);
    EXPECT_FALSE(field()->isEnabled());
    // The lock from above is still on, so this shows that disabling the field does not lift it.
    EXPECT_TRUE(field()->isReadOnly());

    pane.setLocked(false);
    pane.setEnabledState(true);
    EXPECT_TRUE(field()->isEnabled());
    EXPECT_FALSE(field()->isReadOnly());
    // QPlainTextEdit gives up input methods while it is read-only, so unlocking has to bring them
    // back or Japanese could not be composed.
    EXPECT_TRUE(field()->testAttribute(Qt::WA_InputMethodEnabled));
}

// One row of the table: the key event to send, then the pair that both signals must carry.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int keyCode;
    // A sum of 1 for Shift, 2 for Control and 4 for Alt, so Control with Shift gives 3. The keypad
    // modifier adds nothing.
    int shift;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of KeyCase. The
// stream is set back to decimal for whatever is printed next.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt() << std::dec;
}

class WebTextKeys : public WebTextTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(WebTextKeys, RaiseWindowsKeyCodesFromTheField) {
    const KeyCase c = GetParam();
    loadDocument();
    std::vector<std::pair<int, int>> downs;
    std::vector<std::pair<int, int>> ups;
    QObject::connect(&pane, &WebText::KeyDown, [&downs](const int& code, const int& shift) {
        downs.emplace_back(code, shift);
    });
    QObject::connect(&pane, &WebText::KeyUp,
                     [&ups](const int& code, const int& shift) { ups.emplace_back(code, shift); });
    sendKey(field(), QEvent::KeyPress, c.key, c.modifiers);
    sendKey(field(), QEvent::KeyRelease, c.key, c.modifiers);
    // A list of exactly one pair, so a signal raised twice fails just as a missing one does.
    const std::vector<std::pair<int, int>> expected{{c.keyCode, c.shift}};
    EXPECT_EQ(downs, expected);
    EXPECT_EQ(ups, expected);
}

// The keypad modifier picks the code for digits, 55 for the upper 7 and 103 for the keypad one,
// but both Enter keys give 13. The last row has no code of its own and still raises both signals,
// with 0.
INSTANTIATE_TEST_SUITE_P(
    WebText, WebTextKeys,
    testing::Values(
        KeyCase{Qt::Key_Return, Qt::ControlModifier, 13, 2},
        KeyCase{Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, 13, 2},
        KeyCase{Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, 13, 3},
        KeyCase{Qt::Key_Escape, Qt::NoModifier, 27, 0}, KeyCase{Qt::Key_F1, Qt::NoModifier, 112, 0},
        KeyCase{Qt::Key_F12, Qt::NoModifier, 123, 0}, KeyCase{Qt::Key_A, Qt::ShiftModifier, 65, 1},
        KeyCase{Qt::Key_7, Qt::NoModifier, 55, 0}, KeyCase{Qt::Key_7, Qt::KeypadModifier, 103, 0},
        KeyCase{Qt::Key_Left, Qt::AltModifier, 37, 4}, KeyCase{Qt::Key_Down, Qt::NoModifier, 40, 0},
        KeyCase{Qt::Key_Delete, Qt::NoModifier, 46, 0},
        KeyCase{Qt::Key_Comma, Qt::NoModifier, 188, 0},
        KeyCase{Qt::Key_Zenkaku_Hankaku, Qt::NoModifier, 0, 0}));

TEST_F(WebTextTest, KeyEventsComeBeforeTheFieldHandlesTheKey) {
    loadDocument();
    QString textAtKeyDown;
    int ascii = 0;
    // The slot runs inside sendKey(), so it sees the field as it is when KeyDown is raised: still
    // empty, with "x" arriving afterwards.
    QObject::connect(&pane, &WebText::KeyDown,
                     [&](const int&, const int&) { textAtKeyDown = field()->toPlainText(); });
    QObject::connect(&pane, &WebText::KeyPress, [&](const int& keyAscii) { ascii = keyAscii; });
    sendKey(field(), QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_TRUE(textAtKeyDown.isEmpty());
    // KeyPress carries the character, 120 for a small x, where the key itself would be 88.
    EXPECT_EQ(ascii, 'x');
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("x"));
}

TEST_F(WebTextTest, HeldKeyIsReleasedOnce) {
    loadDocument();
    int downs = 0;
    int ups = 0;
    QObject::connect(&pane, &WebText::KeyDown, [&downs](const int&, const int&) { ++downs; });
    QObject::connect(&pane, &WebText::KeyUp, [&ups](const int&, const int&) { ++ups; });
    sendKey(field(), QEvent::KeyPress, Qt::Key_Right);
    // On X11 a held key arrives as pairs of release and press, both marked as repeats. The marked
    // press counts, giving 2 downs, but the marked release must not, leaving 1 up.
    sendKey(field(), QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, {}, true);
    sendKey(field(), QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, {}, true);
    sendKey(field(), QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 1);
}

TEST_F(WebTextTest, KeysToThePaneItselfAreRaisedOnce) {
    int ups = 0;
    QObject::connect(&pane, &WebText::KeyUp, [&ups](const int&, const int&) { ++ups; });
    loadDocument();
    // Qt passes a key event that a widget ignores on to its parent, so the pane could meet this
    // release twice: once at the field and once itself.
    sendKey(field(), QEvent::KeyRelease, Qt::Key_F5);
    EXPECT_EQ(ups, 1);
}

}  // namespace
}  // namespace mirulex::panes
