/*
 * Tests how the language of a pane is picked and how the words to be spoken are made from it. A
 * table of mode, pane and texts is run through paneLanguage; the utterance tests hand utteranceFor
 * a reading provider that counts its opens and closes, so that both the spoken text and the use of
 * the provider can be checked. The last test covers the messages shown when speech is not
 * possible.
 */
#include "lookup/pronunciation.h"

#include <gtest/gtest.h>

namespace mirulex::lookup {
namespace {

// Which language a pane is spoken in, by the tab's mode and the texts.
struct LanguageCase {
    // Ends up in the test's name, so it has to be unique and hold nothing but letters, digits and
    // underscores.
    const char* name;
    const char16_t* mode;
    SpokenPane pane;
    const char16_t* input;
    const char16_t* paneText;
    QLocale::Language expected;
};

class PaneLanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(PaneLanguageTest, FollowsTheTabsDirection) {
    const LanguageCase& c = GetParam();
    EXPECT_EQ(paneLanguage(c.mode, c.pane, c.input, c.paneText).language(), c.expected);
}

using enum SpokenPane;
constexpr auto kJa = QLocale::Japanese;
constexpr auto kEn = QLocale::English;
constexpr auto kFr = QLocale::French;
constexpr auto kKo = QLocale::Korean;

// A one-way arrow settles the language by side: 日→仏 gives Japanese for Input and French for
// Output. With ⇔ the side is not enough: Input is English for cat under 日⇔英 but Japanese for 猫
// under 日⇔韓.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaneLanguageTest,
    testing::Values(
        LanguageCase{"to_japanese_input", u"英→日", Input, u"cat", u"cat", kEn},
        LanguageCase{"to_japanese_output", u"英→日", Output, u"cat", u"猫", kJa},
        LanguageCase{"from_japanese_input", u"日→仏", Input, u"猫", u"猫", kJa},
        LanguageCase{"from_japanese_output", u"日→仏", Output, u"猫", u"chat", kFr},
        LanguageCase{"french_to_japanese", u"仏→日", Input, u"chat", u"chat", kFr},
        LanguageCase{"two_way_foreign_input", u"日⇔英", Input, u"cat", u"cat", kEn},
        LanguageCase{"two_way_foreign_output", u"日⇔英", Output, u"cat", u"猫", kJa},
        LanguageCase{"two_way_japanese_input", u"日⇔韓", Input, u"猫", u"猫", kJa},
        LanguageCase{"two_way_japanese_output", u"日⇔韓", Output, u"猫", u"고양이", kKo},
        // Without a language of its own the mode leaves it to the text's script.
        LanguageCase{"dictionary", u"国語辞書", Output, u"猫", u"ねこ【猫】", kJa},
        LanguageCase{"encyclopedia_latin", u"Wikipedia", Input, u"Paris", u"Paris", kEn},
        LanguageCase{"no_lookup_yet", u"", Output, u"", u"The weather", kEn}),
    [](const auto& test) { return std::string(test.param.name); });

class FakeReading : public ReadingProvider {
  public:
    explicit FakeReading(bool opens) : opens_(opens) {}
    bool Open() override {
        // Counted before the result is known, so a failed open shows up as well.
        ++opened;
        return opens_;
    }
    std::optional<QString> GetPhonetic(const QString& text, int /*start*/,
                                       int /*length*/) override {
        // Knows a single word; other texts have no reading, which is how 猫 reaches the fallback
        // further down.
        return text == u"図書館" ? std::optional(QStringLiteral("としょかん")) : std::nullopt;
    }
    void Close() override { ++closed; }

    int opened = 0;
    int closed = 0;

  private:
    bool opens_;
};

TEST(UtteranceTest, JapaneseIsSpokenAsItsReading) {
    FakeReading reading(true);
    const auto utterance = utteranceFor(u"日→英", Input, u"図書館"_qs, u"図書館"_qs, &reading);
    ASSERT_TRUE(utterance);
    EXPECT_EQ(utterance->text, u"としょかん"_qs);
    EXPECT_EQ(utterance->language.language(), QLocale::Japanese);
    // The two counters are compared with each other, so the number of opens is left free as long
    // as each has its close.
    EXPECT_EQ(reading.closed, reading.opened);
}

TEST(UtteranceTest, OtherLanguagesAndMissingReadingsGoAsTheyAre) {
    FakeReading reading(true);
    EXPECT_EQ(utteranceFor(u"日→英", Output, u"図書館"_qs, u"library"_qs, &reading),
              (Utterance{u"library"_qs, QLocale(QLocale::English, QLocale::UnitedStates)}));
    EXPECT_EQ(reading.opened, 0) << "the reading is looked up for Japanese only";
    // Open returns false here, and the pane's own text is expected in place of a reading.
    FakeReading broken(false);
    const auto unread = utteranceFor(u"日→英", Input, u"図書館"_qs, u"図書館"_qs, &broken);
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->text, u"図書館"_qs);
    // This provider opens but has no entry for 猫, the second way to end up with the plain text.
    const auto noReading = utteranceFor(u"日→英", Input, u"猫"_qs, u"猫"_qs, &reading);
    ASSERT_TRUE(noReading);
    EXPECT_EQ(noReading->text, u"猫"_qs);
}

TEST(UtteranceTest, AnEmptyPaneHasNothingToSay) {
    // A pane of blanks and a line break counts as empty, and no provider is needed to find that
    // out.
    EXPECT_FALSE(utteranceFor(u"英→日", Output, u"cat"_qs, u" \r\n"_qs, nullptr));
}

TEST(UtteranceTest, TheUserIsToldWhichVoiceIsMissing) {
    // The locale passed in is that of the missing voice, and the message names it as 日本語.
    EXPECT_EQ(speechProblemText(host::SpeechProblem::NoVoice, QLocale(QLocale::Japanese)),
              u"日本語の音声がインストールされていないため、読み上げできません。"_qs);
    EXPECT_TRUE(speechProblemText(host::SpeechProblem::NoEngine, QLocale(QLocale::English))
                    .contains(u"speech-dispatcher"));
}

}  // namespace
}  // namespace mirulex::lookup
