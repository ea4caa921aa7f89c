/*
 * Checks the reading of Japanese text in hiragana at two levels: the MeCab provider by itself, and
 * the route that drives a provider and shows its result. A provider is opened, asked for a reading
 * and closed, in that order. The route gets its provider from a factory set on the fake host, so
 * the tests can put in a recording one, the real one, or one that cannot work.
 */
#include "lookup/reading_route.h"

#include <gtest/gtest.h>

#include "lookup/mecab_reading.h"
#include "support/fake_lookup_host.h"

namespace mirulex::lookup {
namespace {

struct ReadingCase {
    const char* name;
    QString text;
    QString reading;
};

class MecabReadingTest : public testing::TestWithParam<ReadingCase> {};

TEST_P(MecabReadingTest, ReadsTheWholeTextInHiragana) {
    const auto provider = createMecabReadingProvider();
    ASSERT_TRUE(provider->Open());
    // Start 1 with length -1 covers the text from its first character to its last; the route is
    // expected to pass the same pair.
    EXPECT_EQ(provider->GetPhonetic(GetParam().text, 1, -1), GetParam().reading);
    provider->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MecabReadingTest,
    testing::Values(
        ReadingCase{"KanjiCompound", QStringLiteral("国語辞書"), QStringLiteral("こくごじしょ")},
        ReadingCase{"MixedSentence", QStringLiteral("今日はMeCabで日本語を読む"),
                    QStringLiteral("きょうはMeCabでにほんごをよむ")},
        // 今日 alone is きょう, inside the word 今日様 it is こんにち.
        ReadingCase{"ReadingDependsOnContext", QStringLiteral("今日は今日様"),
                    QStringLiteral("きょうはこんにちさま")},
        ReadingCase{"DigitsAndSymbolsStay", QStringLiteral("東京123!"),
                    QStringLiteral("とうきょう123!")},
        ReadingCase{"UnknownKatakanaWord", QStringLiteral("ミルレックス"),
                    QStringLiteral("みるれっくす")},
        ReadingCase{"WhiteSpaceAndLinesKept", QStringLiteral(" 東京  タワー\r\n\t辞書 "),
                    QStringLiteral(" とうきょう  たわー\r\n\tじしょ ")},
        ReadingCase{"EmptyText", QString(), QString()}),
    [](const testing::TestParamInfo<ReadingCase>& test) { return test.param.name; });

// A plain TEST may share the name of the fixture class above: the parameterized suite is
// registered as Texts/MecabReadingTest, so GoogleTest sees two separate suites.
TEST(MecabReadingTest, FailsToOpenWithoutADictionary) {
    const auto provider =
        createMecabReadingProvider(qEnvironmentVariable("MIRULEX_TEST_SCRATCH") + "/no-dic");
    EXPECT_FALSE(provider->Open());
    // Asking after a failed Open must give no value, which is distinct from the empty reading of
    // an empty text.
    EXPECT_EQ(provider->GetPhonetic(QStringLiteral("国語"), 1, -1), std::nullopt);
}

// Records how the route drives its provider.
class RecordingProvider final : public ReadingProvider {
  public:
    explicit RecordingProvider(QStringList& calls) : calls_(calls) {}
    bool Open() override {
        calls_.append(QStringLiteral("Open"));
        return true;
    }
    std::optional<QString> GetPhonetic(const QString& text, int start, int length) override {
        calls_.append(QStringLiteral("GetPhonetic %1 %2 %3").arg(text).arg(start).arg(length));
        return QStringLiteral("よみ");
    }
    void Close() override { calls_.append(QStringLiteral("Close")); }

  private:
    // Belongs to the test. The route receives the provider in a unique_ptr, so the test has no
    // hold on it and reads the calls from its own list, which outlives the provider.
    QStringList& calls_;
};

TEST(ReadingRouteTest, AsksForTheWholeTextAndClosesTheProvider) {
    test::FakeLookupHost host;
    QStringList calls;
    host.readingProviderFactory = [&calls] { return std::make_unique<RecordingProvider>(calls); };

    runReadingRoute(host, QStringLiteral("読み"));

    // Comparing the complete list checks the order as well, and fails on a second Open or a
    // forgotten Close.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("Open"), QStringLiteral("GetPhonetic 読み 1 -1"),
                                  QStringLiteral("Close")}));
    EXPECT_EQ(host.output, QStringLiteral("よみ"));
}

TEST(ReadingRouteTest, ShowsTheMecabReadingInTheOutputPane) {
    test::FakeLookupHost host;
    host.readingProviderFactory = [] { return createMecabReadingProvider(); };

    runReadingRoute(host, QStringLiteral("国語辞書"));

    EXPECT_EQ(host.output, QStringLiteral("こくごじしょ"));
}

TEST(ReadingRouteTest, EndsSilentlyWithoutAReadingService) {
    const QString bogusDir = qEnvironmentVariable("MIRULEX_TEST_SCRATCH") + "/no-dic";
    // The two ways to have no reading service: a factory that returns no provider, and a provider
    // whose Open fails for lack of a dictionary.
    const std::vector<std::function<std::unique_ptr<ReadingProvider>()>> missing{
        [] { return std::unique_ptr<ReadingProvider>(); },
        [bogusDir] { return createMecabReadingProvider(bogusDir); }};
    for (const auto& factory : missing) {
        // A new host for each factory starts the counts and warnings afresh.
        test::FakeLookupHost host;
        host.readingProviderFactory = factory;

        runReadingRoute(host, QStringLiteral("国語辞書"));

        EXPECT_EQ(host.outputWrites, 0);
        EXPECT_TRUE(host.warnings.isEmpty());
    }
}

}  // namespace
}  // namespace mirulex::lookup
