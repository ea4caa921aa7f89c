#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextBrowser>

#include "host/qt/browser_module.h"
#include "main_window_fixture.h"

namespace mirulex::test {
namespace {

// Without the browser module the window still starts and every lookup ends: the ones that need
// the engine end as on a failed page, the others work as before, the dictionary pane included.
class MissingBrowserModule : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        host::setBrowserModulePath(folder.path() + QStringLiteral("/no-such-module.so"));
    }

    static inline QTemporaryDir folder;
    LocalService service_;
};

TEST_F(MissingBrowserModule, LookupsThatNeedABrowserEndAndTheOthersWork) {
    MainWindow window(service_.baseUrl());
    ASSERT_TRUE(window.activate());
    EXPECT_FALSE(window->wbBrowser().hasEngine());

    struct Case {
        int tab;
        QString text;
    };
    const Case cases[] = {{8, QStringLiteral("猫")},   // the dictionary pane
                          {10, QStringLiteral("猫")},  // the encyclopedia
                          {0, QString(1001, u'a')}};   // the long-text form page
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        window.setInput(c.text);
        window.pressTab(c.tab);
        EXPECT_FALSE(window->blnBusy());
        EXPECT_FALSE(window->blnWebTranslating());
        EXPECT_EQ(window->windowTitle(), kIdleCaption);
    }
    EXPECT_TRUE(window->wbBrowser().view()->toPlainText().contains(u"ねずみ"))
        << "the dictionary pane needs no engine";

    window.setInput(QStringLiteral("cat"));
    window.pressTab(0);
    EXPECT_EQ(window.output(), QStringLiteral("猫"));
}

}  // namespace
}  // namespace mirulex::test
