// Reading the panes aloud through the real window and a real speech engine.

#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <memory>
#include <optional>

#include "commands/popup_menus.h"
#include "main_window_fixture.h"
#include "support/private_speech.h"

namespace mirulex::test {
namespace {

using enum commands::MenuControl;
namespace menu = commands::menu;

// Tabs of the normal layout.
constexpr int kJapaneseToEnglish = 1;
constexpr int kFrenchToJapanese = 2;

class SpeechWindowTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        speech =
            std::make_unique<PrivateSpeechServer>(qEnvironmentVariable("MIRULEX_TEST_SCRATCH"));
        service = std::make_unique<LocalService>();
    }
    static void TearDownTestSuite() {
        service.reset();
        speech.reset();
    }

    // Speaks by `ask`, then waits for the sound to end. The window's event loop must keep
    // turning meanwhile: a timer of the window's thread counts its turns.
    std::optional<double> soundOf(const std::function<void()>& ask) {
        const double before = speech->seconds().value_or(0);
        const auto sound = [&] { return speech->seconds().value_or(0) - before; };
        std::vector<double> seen;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { seen.push_back(sound()); });
        ticker.start(5);
        ask();
        asked_returned_with_ = sound();
        double last = -1;
        SoundEnd end;
        waitUntil([&] {
            last = sound();
            return end.reached(last) && last > 0;
        });
        turnsWhileSpeaking_ =
            std::count_if(seen.begin(), seen.end(), [&](double s) { return s < last; });
        testing::Test::RecordProperty("sound_ms", static_cast<int>(last * 1000));
        return last > 0 ? std::optional(last) : std::nullopt;
    }

    static std::unique_ptr<PrivateSpeechServer> speech;
    static std::unique_ptr<LocalService> service;
    double asked_returned_with_ = 0;
    long turnsWhileSpeaking_ = 0;
};

std::unique_ptr<PrivateSpeechServer> SpeechWindowTest::speech;
std::unique_ptr<LocalService> SpeechWindowTest::service;

TEST_F(SpeechWindowTest, CtrlShiftSReadsTheOutputWhileTheWindowGoesOn) {
    MainWindow window(service->baseUrl());
    window.setOutput(QStringLiteral("The library opens at nine, and the weather is fine."));
    const auto seconds = soundOf(
        [&] { ASSERT_TRUE(window.pressKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier)); });
    ASSERT_TRUE(seconds) << "no sound";
    EXPECT_GT(*seconds, 1.0);
    EXPECT_LT(*seconds, 12.0);
    EXPECT_LT(asked_returned_with_, *seconds) << "the key waited for the speech";
    EXPECT_GT(turnsWhileSpeaking_, 0);
    EXPECT_TRUE(window.messageBoxes().empty());
}

TEST_F(SpeechWindowTest, TheMenuReadsTheInputInTheTabsLanguage) {
    MainWindow window(service->baseUrl());
    window.setInput(QStringLiteral("La bibliothèque ouvre à neuf heures, il fait beau."));
    ASSERT_TRUE(window->TabStrip1().selectTab(kFrenchToJapanese));
    const auto seconds =
        soundOf([&] { window->menus().action(mnuSpeakItem, menu::kSpeakInput)->trigger(); });
    ASSERT_TRUE(seconds) << "no sound";
    EXPECT_GT(*seconds, 1.0);
    EXPECT_LT(*seconds, 12.0);
    EXPECT_TRUE(window.messageBoxes().empty());
}

TEST_F(SpeechWindowTest, JapaneseIsReadFromItsKana) {
    MainWindow window(service->baseUrl());
    window.setInput(QStringLiteral("図書館で本を読みます"));
    ASSERT_TRUE(window->TabStrip1().selectTab(kJapaneseToEnglish));
    const auto seconds =
        soundOf([&] { window->menus().action(mnuSpeakItem, menu::kSpeakInput)->trigger(); });
    ASSERT_TRUE(seconds) << "no sound";
    // Thirteen kana take about two seconds; the kanji themselves, which the voice does not
    // read, come out as English words for each, three times as long.
    EXPECT_GT(*seconds, 0.8);
    EXPECT_LT(*seconds, 4.0);
    EXPECT_TRUE(window.messageBoxes().empty());
}

TEST_F(SpeechWindowTest, EscapeClosesTheWindowWhileItSpeaksAndEndsTheSpeech) {
    const double before = speech->seconds().value_or(0);
    {
        MainWindow window(service->baseUrl());
        // Some five minutes of speech, which the engine takes seconds to make.
        window.setOutput(QStringLiteral("This sentence is spoken again and again. ").repeated(120));
        ASSERT_TRUE(window.pressKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
        // The sound file shows the speech only in large late pieces: the close comes at a
        // fixed moment instead, when the engine has begun or is about to.
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(window.pressKey(Qt::Key_Escape));
        EXPECT_FALSE(window->isVisible());
    }
    double last = -1;
    SoundEnd end;
    waitUntil([&] {
        last = speech->seconds().value_or(0);
        return end.reached(last);
    });
    EXPECT_LT(last - before, 150.0) << "the speech went on after the window closed";
}

}  // namespace
}  // namespace mirulex::test
