#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <vector>

#include "host/qtspeech/qt_speaker.h"
#include "support/private_speech.h"
#include "support/wait_until.h"

namespace mirulex::host {
namespace {

struct Problem {
    SpeechProblem problem;
    QLocale language;
};

// One server and one speaker for every case: the server's sound goes to one file, which grows
// by each text spoken, and a client that comes while a previous server is going away finds
// no voices.
struct Shared {
    test::PrivateSpeechServer server{qEnvironmentVariable("MIRULEX_TEST_SCRATCH")};
    std::vector<Problem> problems;
    std::unique_ptr<Speaker> speaker = makeQtSpeaker(
        [this](SpeechProblem problem, const QLocale& language) {
            problems.push_back({problem, language});
        },
        QStringLiteral("speechd"));
};

Shared& shared() {
    static Shared instance;
    return instance;
}

class SpeakerTest : public testing::Test {
  protected:
    SpeakerTest() { shared().problems.clear(); }

    // Seconds of sound the server has made since the case began.
    [[nodiscard]] std::optional<double> sound() const {
        const auto now = shared().server.seconds();
        return now ? std::optional(*now - before_) : std::nullopt;
    }

    // The sound is done when the file has stopped growing for a while.
    std::optional<double> waitForSound() {
        std::optional<double> last;
        test::SoundEnd end;
        test::waitUntil([&] {
            last = sound();
            return (end.reached(last) && last && *last > 0) || !problems().empty();
        });
        return last;
    }

    [[nodiscard]] static const std::vector<Problem>& problems() { return shared().problems; }
    [[nodiscard]] static Speaker& speaker() { return *shared().speaker; }

  private:
    double before_ = shared().server.seconds().value_or(0);
};

// Texts of about three seconds at the engine's normal rate.
struct SpokenCase {
    const char* name;
    const char* text;
    QLocale language;
};

class SpokenTest : public SpeakerTest, public testing::WithParamInterface<SpokenCase> {};

TEST_P(SpokenTest, GivesSoundOfAPlausibleLengthWhileTheCallerGoesOn) {
    // The caller's event loop must keep turning while the engine starts and speaks.
    int ticks = 0;
    std::vector<std::optional<double>> seen;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        seen.push_back(sound());
    });
    ticker.start(5);
    speaker().say(QString::fromUtf8(GetParam().text), GetParam().language);
    EXPECT_EQ(ticks, 0) << "say() ran the event loop";
    const std::optional<double> seconds = waitForSound();
    ASSERT_TRUE(problems().empty()) << static_cast<int>(problems().front().problem);
    ASSERT_TRUE(seconds) << "no sound";
    EXPECT_GT(*seconds, 1.0);
    EXPECT_LT(*seconds, 12.0);
    // The first tick came before the sound was all there: say() did not wait for it.
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.front().value_or(0), *seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SpokenTest,
    testing::Values(SpokenCase{"English", "The library opens at nine, and the weather is fine.",
                               QLocale(QLocale::English)},
                    SpokenCase{"French", "La bibliothèque ouvre à neuf heures, il fait beau.",
                               QLocale(QLocale::French)}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SpeakerTest, ALanguageWithoutAVoiceIsReported) {
    speaker().say(QStringLiteral("བཀྲ་ཤིས་བདེ་ལེགས།"), QLocale(QLocale::Tibetan));
    ASSERT_TRUE(test::waitUntil([&] { return !problems().empty(); }));
    EXPECT_EQ(problems().front().problem, SpeechProblem::NoVoice);
    EXPECT_EQ(problems().front().language.language(), QLocale::Tibetan);
}

TEST_F(SpeakerTest, ASecondRequestStopsTheFirst) {
    // Some five minutes of speech, which the engine takes several seconds to make.
    const QString longText =
        QStringLiteral("This sentence is spoken again and again. ").repeated(120);
    speaker().say(longText, QLocale(QLocale::English));
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    speaker().say(QStringLiteral("Bonjour."), QLocale(QLocale::French));
    const std::optional<double> seconds = waitForSound();
    ASSERT_TRUE(seconds);
    EXPECT_LT(*seconds, 150.0);
}

TEST(SpeakerEngineTest, AnEngineThatIsNotThereIsReported) {
    std::vector<Problem> problems;
    const auto speaker = makeQtSpeaker(
        [&](SpeechProblem problem, const QLocale& language) {
            problems.push_back({problem, language});
        },
        QStringLiteral("no-such-engine"));
    speaker->say(QStringLiteral("Hello."), QLocale(QLocale::English));
    ASSERT_TRUE(test::waitUntil([&] { return !problems.empty(); }));
    EXPECT_EQ(problems.front().problem, SpeechProblem::NoEngine);
}

}  // namespace
}  // namespace mirulex::host
