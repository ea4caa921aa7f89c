#pragma once

// The real main window in this process on the test's X display, with other applications
// around it, for the tests of the drag handle and the selection watcher.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "app/frm_main.h"
#include "lookup/http_request.h"
#include "panes/web_text.h"
#include "x11/e2e_session.h"
#include "x11/peers.h"

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace mirulex::test {

// Where the window sits; the other applications keep out of its way.
inline constexpr QPoint kWindowAt{0, 0};

class CaptureWindow {
  public:
    explicit CaptureWindow(const QStringList& dictionaryLines) {
        QFile settings(dir_.filePath(QStringLiteral("setting.ini")));
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        // No service listens on port 9 of loopback: a lookup would fail, and none should run.
        settings.write((QStringList{QStringLiteral("[Dictionary]")} + quietOptions() +
                        dictionaryLines +
                        QStringList{QStringLiteral("[Services]"),
                                    QStringLiteral("Translation=http://127.0.0.1:9"),
                                    QStringLiteral("Dictionary=http://127.0.0.1:9")})
                           .join(u'\n')
                           .toUtf8());
        settings.close();
        window_ = std::make_unique<frmMain>(settings.fileName());
        window_->setRequestFactory([this] {
            ++lookups_;
            return fGetXMLHTTP();
        });
        window_->move(kWindowAt);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(waitUntil([this] { return window_->isActiveWindow(); }));
    }

    frmMain* operator->() const { return window_.get(); }
    [[nodiscard]] QString input() const { return window_->WebText1(0).Text(); }
    void setInput(const QString& text) const { window_->WebText1(0).setText(text); }
    [[nodiscard]] QPoint handleCentre() const {
        return window_->Image1(1).mapToGlobal(window_->Image1(1).rect().center());
    }
    [[nodiscard]] int lookups() const { return lookups_; }

  private:
    QTemporaryDir dir_{qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
                       QStringLiteral("/window-XXXXXX")};
    std::unique_ptr<frmMain> window_;
    int lookups_ = 0;
};

// Tests whose other applications start once for all of them: browsers take seconds to start.
template <typename Peers>
class SharedPeersTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { peers_ = std::make_unique<Peers>(); }
    static void TearDownTestSuite() { peers_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(peers_->ready()) << "the other applications did not start";
    }

    static inline std::unique_ptr<Peers> peers_;
};

}  // namespace mirulex::test
