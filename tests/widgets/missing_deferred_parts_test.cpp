#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextBrowser>

#include "app/deferred_parts.h"
#include "main_window_fixture.h"

namespace mirulex::test {
namespace {

// Without the module of the lookups' clients the window still starts, and each lookup ends as
// one whose service cannot be reached: nothing stays busy and the input is kept.
class MissingDeferredParts : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        setDeferredPartsPath(folder.path() + QStringLiteral("/no-such-module.so"));
    }

    static inline QTemporaryDir folder;
    LocalService service_;
};

TEST_F(MissingDeferredParts, EveryLookupEndsAndKeepsTheInput) {
    MainWindow window(service_.baseUrl());
    ASSERT_TRUE(window.activate());
    struct Case {
        int tab;
        QString text;
        QString answer;  // what the lookup shows with its clients
    };
    const Case cases[] = {{0, QStringLiteral("cat"), QStringLiteral("猫")},  // a text-pane lookup
                          {8, QStringLiteral("猫"), QStringLiteral("ねずみ")},  // the dictionary
                          {9, QStringLiteral("図書館"), QStringLiteral("としょかん")}};  // MeCab
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        window.setInput(c.text);
        window.pressTab(c.tab);
        EXPECT_FALSE(window->blnBusy());
        EXPECT_EQ(window->windowTitle(), kIdleCaption);
        EXPECT_EQ(window->WebText1(0).Text(), c.text);
        EXPECT_FALSE(window.output().contains(c.answer));
        EXPECT_FALSE(window->wbBrowser().view()->toPlainText().contains(c.answer));
    }
}

}  // namespace
}  // namespace mirulex::test
