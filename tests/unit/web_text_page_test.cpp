/*
 * Checks a page that holds one text field, from the strings for its style and markup, through the
 * document that takes them and the parser that reads the style back, to the page that joins them.
 * The page keeps a stored text beside the field's value: writing sets both, reading copies the
 * field into the store, and building makes a new field filled from the store. Typed text therefore
 * survives a rebuild only if it was read first. Without a document or a field, the stored text
 * alone is read and written.
 */
#include "panes/web_text_page.h"

#include <gtest/gtest.h>

#include "panes/field_style.h"
#include "panes/web_text_document.h"

namespace mirulex::panes {
namespace {

TEST(DecimalText, WritesPlainDecimals) {
    // Whole numbers get no ".0", 12.3F must not show the digits of its inexact float value, and a
    // million must not turn into exponent form.
    const std::pair<float, const char*> cases[] = {
        {12.0F, "12"}, {10.5F, "10.5"}, {36.0F, "36"},   {-2.0F, "-2"},
        {0.0F, "0"},   {12.3F, "12.3"}, {0.25F, "0.25"}, {1000000.0F, "1000000"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(decimalText(value), QString::fromLatin1(text)) << text;
    }
}

TEST(PageStyleText, DefaultsInAPaneOf41Pixels) {
    // The height is the pane's less 5, here 41 - 5 = 36. An empty colour still leaves its
    // "Color:;" in place.
    EXPECT_EQ(pageStyleText(12, 41, QString(), QStringLiteral("#FFFFFF")),
              QStringLiteral(R"(body {margin: 0;} textarea{font-family:"Arial"; font-size:12; )"
                             R"(Width:100%; height: 36; border: 0px; Color:; )"
                             R"(background-color:#FFFFFF;})"));
}

TEST(PageStyleText, WritesColoursAsGivenAndOddSizes) {
    // Nothing is clamped or converted: 3 - 5 gives a height of -2, and the colour texts pass
    // through whatever their form.
    EXPECT_EQ(pageStyleText(10.5F, 3, QStringLiteral("red"), QStringLiteral("&H8000000F&")),
              QStringLiteral(R"(body {margin: 0;} textarea{font-family:"Arial"; font-size:10.5; )"
                             R"(Width:100%; height: -2; border: 0px; Color:red; )"
                             R"(background-color:&H8000000F&;})"));
}

TEST(PageMarkupText, AttributesFollowLockedAndEnabled) {
    // The attributes go between these two fixed parts, each with its own leading space and
    // readonly before disabled. The second argument means enabled, so false is what adds disabled.
    const QString head = QStringLiteral(R"(<html><body><p><TEXTAREA name="text" rows="3")");
    const QString tail = QStringLiteral("></TEXTAREA></p></body></html>");
    EXPECT_EQ(pageMarkupText(false, true), head + tail);
    EXPECT_EQ(pageMarkupText(true, true), head + R"( readonly="readonly")" + tail);
    EXPECT_EQ(pageMarkupText(false, false), head + R"( disabled="disabled")" + tail);
    EXPECT_EQ(pageMarkupText(true, false),
              head + R"( readonly="readonly" disabled="disabled")" + tail);
}

TEST(WebTextDocument, BodyMarkupDeclaresTheField) {
    WebTextDocument document;
    EXPECT_EQ(document.elementByName(QStringLiteral("text")), nullptr);

    document.setBodyInnerHtml(pageMarkupText(true, false));
    // The markup says "text" and the lookup "TEXT": names match without regard to case.
    const TextField* const field = document.elementByName(QStringLiteral("TEXT"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->readOnly);
    EXPECT_TRUE(field->disabled);
    EXPECT_TRUE(field->value.isEmpty());
    EXPECT_EQ(document.elementByName(QStringLiteral("before")), nullptr);

    // Markup without a textarea takes the field away, so a field has to be looked up again after
    // each change of the body.
    document.setBodyInnerHtml(QStringLiteral("<p>no field</p>"));
    EXPECT_EQ(document.elementByName(QStringLiteral("text")), nullptr);
}

// Even identical markup starts with an empty field, which is why a page has to put its stored text
// back after building.
TEST(WebTextDocument, NewMarkupReplacesTheFieldsValue) {
    WebTextDocument document;
    document.setBodyInnerHtml(pageMarkupText(false, true));
    document.elementByName(QStringLiteral("text"))->value = QStringLiteral("typed");
    document.setBodyInnerHtml(pageMarkupText(false, true));
    EXPECT_TRUE(document.elementByName(QStringLiteral("text"))->value.isEmpty());
}

TEST(FieldStyle, ReadsTheTextareaRule) {
    const FieldStyle style = parseFieldStyle(pageStyleText(10.5F, 41, {}, QStringLiteral("#FFF")));
    // The style writes the size without a unit, and it is read as pixels all the same.
    EXPECT_EQ(style.fontSizePx, 10.5);
    EXPECT_EQ(style.heightPx, 36);
    EXPECT_TRUE(style.color.isEmpty());
    EXPECT_EQ(style.backgroundColor, QStringLiteral("#FFF"));
}

TEST(FieldStyle, DropsLengthsCssWouldDrop) {
    // The size is -1 and the height 3 - 5 = -2. Both negative lengths come back without a value,
    // while the colour in the same rule is kept.
    const FieldStyle style = parseFieldStyle(pageStyleText(-1, 3, QStringLiteral("blue"), {}));
    EXPECT_FALSE(style.fontSizePx);
    EXPECT_FALSE(style.heightPx);
    EXPECT_EQ(style.color, QStringLiteral("blue"));
}

class WebTextPageTest : public testing::Test {
  protected:
    static constexpr float kFontSize = 12;
    static constexpr int kPaneHeight = 41;

    // The document has to be loaded first, since building without one makes no field.
    void loadAndBuild() {
        page.loadBlankDocument();
        page.build(kFontSize, kPaneHeight);
    }
    // Sets the field's value past the page, as typing does, so the stored text does not learn of
    // it. It needs a field, hence a finished build.
    void type(const QString& text) { page.field()->value = text; }

    WebTextPage page;
};

TEST_F(WebTextPageTest, TextBeforeTheDocumentReadsBackAndShowsAfterIt) {
    page.writeText(QStringLiteral("前"));
    // A build before the document exists creates nothing and must not lose the text either.
    page.build(kFontSize, kPaneHeight);
    EXPECT_EQ(page.document(), nullptr);
    EXPECT_EQ(page.readText(), QStringLiteral("前"));

    loadAndBuild();
    ASSERT_NE(page.field(), nullptr);
    EXPECT_EQ(page.field()->value, QStringLiteral("前"));
}

TEST_F(WebTextPageTest, BuildWritesTheWholePage) {
    // Set before the build, because the expected markup carries the property as an attribute.
    page.properties().Locked = true;
    loadAndBuild();
    const WebTextDocument& document = *page.document();
    ASSERT_EQ(document.styleSheets().size(), 1U);
    EXPECT_EQ(document.styleSheets().back().href, QStringLiteral("style.css"));
    EXPECT_EQ(document.styleSheets().back().cssText,
              pageStyleText(kFontSize, kPaneHeight, {}, QStringLiteral("#FFFFFF")));
    EXPECT_EQ(document.bodyInnerHtml(), pageMarkupText(true, true));
    EXPECT_EQ(document.bodyOverflow(), QStringLiteral("hidden"));
    EXPECT_TRUE(page.field()->readOnly);
}

TEST_F(WebTextPageTest, RebuildsReplaceTheSheetAndTheLastDecides) {
    loadAndBuild();
    // With the build in loadAndBuild this makes 500 builds, which would leave 500 sheets if each
    // one only added its own.
    for (int size = 2; size <= 500; ++size) {
        page.build(static_cast<float>(size), 41);
    }
    const auto& sheets = page.document()->styleSheets();
    ASSERT_EQ(sheets.size(), 1U);
    EXPECT_EQ(parseFieldStyle(sheets.back().cssText).fontSizePx, 500);
}

TEST(WebTextDocument, ASheetOfAnotherNameStaysAndTheRewrittenOneComesLast) {
    WebTextDocument document;
    document.createStyleSheet(QStringLiteral("a.css"), QStringLiteral("a1"));
    document.createStyleSheet(QStringLiteral("b.css"), QStringLiteral("b"));
    // Rewriting a.css removes the old sheet and appends the new one, so b.css moves to the front.
    // The place matters because in CSS the later of two equal rules wins.
    document.createStyleSheet(QStringLiteral("a.css"), QStringLiteral("a2"));
    const auto& sheets = document.styleSheets();
    ASSERT_EQ(sheets.size(), 2U);
    EXPECT_EQ(sheets.front().cssText, QStringLiteral("b"));
    EXPECT_EQ(sheets.back().cssText, QStringLiteral("a2"));
}

TEST_F(WebTextPageTest, ReadingTextKeepsWhatWasTyped) {
    loadAndBuild();
    page.writeText(QStringLiteral("stored"));
    type(QStringLiteral("typed"));
    // This read also copies the typed text into the store, which is what lets it survive the build
    // below.
    EXPECT_EQ(page.readText(), QStringLiteral("typed"));
    EXPECT_EQ(page.storedText(), QStringLiteral("typed"));
    page.build(kFontSize, kPaneHeight);
    EXPECT_EQ(page.field()->value, QStringLiteral("typed"));
}

TEST_F(WebTextPageTest, BuildWithoutAReadBringsBackTheStoredText) {
    loadAndBuild();
    page.writeText(QStringLiteral("stored"));
    type(QStringLiteral("typed"));
    // No read came between typing and building, so the new field is filled from the store and
    // "typed" is gone.
    page.build(kFontSize, kPaneHeight);
    EXPECT_EQ(page.field()->value, QStringLiteral("stored"));
    EXPECT_EQ(page.readText(), QStringLiteral("stored"));
}

TEST_F(WebTextPageTest, WritingTextReachesTheFieldAtOnce) {
    loadAndBuild();
    page.writeText(QStringLiteral("今すぐ"));
    // No build is needed between writing and seeing the text.
    EXPECT_EQ(page.field()->value, QStringLiteral("今すぐ"));
}

TEST_F(WebTextPageTest, WithoutAFieldTheStoredTextStays) {
    loadAndBuild();
    page.writeText(QStringLiteral("stored"));
    // Removes the field behind the page's back. Reading must then fall back to the store instead
    // of giving an empty text, and writing must still change the store.
    page.document()->setBodyInnerHtml(QStringLiteral("<p></p>"));
    EXPECT_EQ(page.readText(), QStringLiteral("stored"));
    page.writeText(QStringLiteral("still stored"));
    EXPECT_EQ(page.readText(), QStringLiteral("still stored"));
}

}  // namespace
}  // namespace mirulex::panes
