/*
 * Checks the text rules behind the option dialogs without opening one: which typed strings count
 * as numbers, which font size an input yields after rounding, and the exact wording of the prompt
 * and the about text.
 */
#include "commands/option_dialogs.h"

#include <gtest/gtest.h>

namespace mirulex::commands {
namespace {

struct FontSizeCase {
    const char16_t* input;
    // No value means that the input gives no size, be it out of range, not a number or an empty
    // string.
    std::optional<int> size;
};

class FontSizeInputTest : public testing::TestWithParam<FontSizeCase> {};

TEST_P(FontSizeInputTest, AcceptsNumbersRoundingIntoTheRange) {
    EXPECT_EQ(fontSizeFromInput(GetParam().input), GetParam().size);
}

// The range 8 to 72 is applied after rounding: 7.6 lies below 8 but becomes 8 and is taken, while
// 72.51 becomes 73 and is refused. A tie goes to the even neighbour, so 7.5 gives 8, 8.5 also
// gives 8, and 72.5 still fits as 72.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FontSizeInputTest,
    testing::Values(FontSizeCase{u"12", 12}, FontSizeCase{u"8", 8}, FontSizeCase{u"72", 72},
                    FontSizeCase{u"7", std::nullopt}, FontSizeCase{u"73", std::nullopt},
                    // rounding to the nearest, ties to even
                    FontSizeCase{u"7.6", 8}, FontSizeCase{u"7.5", 8}, FontSizeCase{u"8.5", 8},
                    FontSizeCase{u"72.5", 72}, FontSizeCase{u"72.51", std::nullopt},
                    FontSizeCase{u"7.4", std::nullopt}, FontSizeCase{u"12.5", 12},
                    FontSizeCase{u"13.5", 14},
                    // spelling of numbers
                    FontSizeCase{u" 12 ", 12}, FontSizeCase{u"+12", 12},
                    FontSizeCase{u"-12", std::nullopt}, FontSizeCase{u"1.2e1", 12},
                    FontSizeCase{u"1E+1", 10}, FontSizeCase{u".9e2", std::nullopt},
                    FontSizeCase{u"12.", 12}, FontSizeCase{u"1e999", std::nullopt},
                    // not numeric, or cancelled
                    FontSizeCase{u"", std::nullopt}, FontSizeCase{u"abc", std::nullopt},
                    FontSizeCase{u"12pt", std::nullopt}, FontSizeCase{u"1 2", std::nullopt},
                    FontSizeCase{u"1.2.3", std::nullopt}, FontSizeCase{u".", std::nullopt},
                    FontSizeCase{u"+", std::nullopt}, FontSizeCase{u"1e", std::nullopt},
                    FontSizeCase{u"e1", std::nullopt}, FontSizeCase{u"0x10", std::nullopt}));

TEST(IsNumericTest, TakesSignDigitsPointAndExponent) {
    for (const char16_t* text : {u"0", u"-3", u"+.5", u"5.", u" 1.5e-3 ", u"\t42"}) {
        EXPECT_TRUE(isNumeric(text)) << QString::fromUtf16(text).toStdString();
    }
    // The full-width digits are refused although they are digits in Unicode. An exponent needs a
    // whole number after it: 1e+ has none and 1.5e1.5 has a fraction.
    for (const char16_t* text : {u"", u" ", u"-", u"1e+", u"1.5e1.5", u"１２", u"--1"}) {
        EXPECT_FALSE(isNumeric(text)) << QString::fromUtf16(text).toStdString();
    }
}

TEST(DialogTextTest, FontSizePromptAndAboutText) {
    EXPECT_EQ(kFontSizePrompt, QStringView(u"フォントサイズを入力して下さい\r\n(8\uFF5E72)"));
    EXPECT_EQ(aboutText(u"Mirulex", 1, 7, 4), QStringLiteral("Mirulex Ver1.7.4\t作者 ぽるたん"));
    // A two-digit part is written whole: 10 stays 10.
    EXPECT_EQ(aboutText(u"Mirulex", 2, 10, 0), QStringLiteral("Mirulex Ver2.10.0\t作者 ぽるたん"));
}

}  // namespace
}  // namespace mirulex::commands
