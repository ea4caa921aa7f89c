#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>

#include "support/local_service.h"
#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

const QString kIdleCaption = QStringLiteral("Mirulex");

struct Trigger {
    const char* name;
    std::function<void(const MirulexSession&)> run;
};

class TranslationTriggerTest : public testing::TestWithParam<Trigger> {
  protected:
    LocalService service_;
    MirulexSession session_{service_.baseUrl(), quietOptions()};
};

TEST_P(TranslationTriggerTest, TypedEnglishWordComesBackInJapanese) {
    ASSERT_TRUE(session_.start());
    session_.click(kInputPane);
    session_.typeText(QStringLiteral("cat"));
    GetParam().run(session_);
    EXPECT_TRUE(session_.resultBecomes(QStringLiteral("猫")));
    EXPECT_EQ(session_.caption(), kIdleCaption);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, TranslationTriggerTest,
    testing::Values(
        Trigger{"TabPress", [](const MirulexSession& s) { s.click(kTabEnglishToJapanese); }},
        Trigger{"F1", [](const MirulexSession& s) { s.pressKeys({QStringLiteral("F1")}); }}),
    [](const testing::TestParamInfo<Trigger>& testCase) { return testCase.param.name; });

class TranslationTest : public testing::Test {
  protected:
    LocalService service_;
    MirulexSession session_{service_.baseUrl(), quietOptions()};
};

// Over 1000 bytes the text goes through the service's form in the off-screen browser, and the
// result arrives after the lookup has returned.
TEST_F(TranslationTest, LongTextArrivesThroughTheFormPage) {
    ASSERT_TRUE(session_.start());
    const QString text(1001, u'a');
    session_.pasteIntoInput(text);
    session_.click(kTabEnglishToJapanese);
    EXPECT_TRUE(session_.resultBecomes(QStringLiteral("[ENJA] ") + text, 15000));
    EXPECT_TRUE(waitUntil([&] { return session_.caption() == kIdleCaption; }));
}

// Counts pixels dark enough to be text in the band just below the tab strip.
int textPixelsInResultBand(const QImage& shot) {
    int dark = 0;
    for (int y = kResultTop; y < kResultTop + 40 && y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    return dark;
}

// The Japanese result is drawn on the screen, not only held by the pane; the picture is kept
// for a person to look at.
TEST_F(TranslationTest, JapaneseResultIsDrawnInTheOutputPane) {
    ASSERT_TRUE(session_.start());
    session_.click(kInputPane);
    session_.typeText(QStringLiteral("I like cats."));
    EXPECT_EQ(textPixelsInResultBand(session_.screenshot()), 0);
    session_.click(kTabEnglishToJapanese);
    ASSERT_TRUE(session_.resultBecomes(QStringLiteral("猫が好きです。")));

    const QImage shot = session_.screenshot();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(textPixelsInResultBand(shot), 20);
    const QString kept = qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
                         QStringLiteral("/japanese-result.png");
    EXPECT_TRUE(shot.save(kept));
    QFile::remove(QStringLiteral("/tmp/mirulex-e2e-shot.png"));
    EXPECT_TRUE(QFile::copy(kept, QStringLiteral("/tmp/mirulex-e2e-shot.png")));
}

}  // namespace
}  // namespace mirulex::test
