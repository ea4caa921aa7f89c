// A failure a user could ask about leaves one line in its category, which is quiet until the
// user asks for it.
#include "core/logging.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "lookup/lookup_engine.h"
#include "lookup/service_autostart.h"
#include "support/closed_port.h"
#include "support/fake_lookup_host.h"

namespace mirulex {
namespace {

// One message as the handler saw it. The category is copied into a QString, so an entry doesn't
// depend on the context's pointer once the handler has returned.
struct Logged {
    QString category;
    QtMsgType type;
    QString text;
};

// Collects what the program's categories log while it lives; --verbose is on from the start
// unless asked otherwise, and switched off again at the end.
class LogCapture {
  public:
    explicit LogCapture(bool verbose = true) {
        // Both variants go through the same option handling, and the quiet one passes the program
        // name alone, so the test sees the categories as a start without the option sets them.
        applyVerboseOption(verbose
                               ? QStringList{QStringLiteral("mirulex"), kVerboseOption.toString()}
                               : QStringList{QStringLiteral("mirulex")});
        // Set before the handler is installed, so handle() finds its capture from the first
        // message on.
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        // The handler goes first and the pointer second; a message that reaches handle() after
        // both steps meets null and is dropped.
        qInstallMessageHandler(previous_);
        current() = nullptr;
        // Filter rules belong to the process, not to this object. Without the reset the next test
        // would start with the rules of this one.
        QLoggingCategory::setFilterRules(QString());
    }
    Q_DISABLE_COPY_MOVE(LogCapture)

    [[nodiscard]] std::vector<Logged> in(const char* category) const {
        const std::scoped_lock lock(mutex_);
        std::vector<Logged> found;
        for (const Logged& line : lines_) {
            if (line.category == QLatin1String(category)) {
                found.push_back(line);
            }
        }
        return found;
    }

  private:
    // A Qt message handler is a plain function and carries no user data, so it reaches its object
    // through this static. There is room for one capture at a time: a nested one would take over
    // the pointer and leave it null when it ends.
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        LogCapture* const capture = current();
        if (capture == nullptr || context.category == nullptr) {
            return;
        }
        // Messages may be logged from other threads while a test reads the lines through in().
        const std::scoped_lock lock(capture->mutex_);
        capture->lines_.push_back({QString::fromLatin1(context.category), type, text});
    }

    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Logged> lines_;
};

TEST(LoggingTest, QuietBesideWarningsUntilVerbose) {
    const std::vector<const QLoggingCategory*> categories{&lcCapture(), &lcLookup(),  &lcBrowser(),
                                                          &lcService(), &lcHistory(), &lcSpeech()};
    {
        // Lives in its own block so that it ends before the verbose capture starts, as both use
        // the one current() pointer.
        const LogCapture quiet(false);
        for (const QLoggingCategory* category : categories) {
            SCOPED_TRACE(category->categoryName());
            EXPECT_FALSE(category->isInfoEnabled());
            EXPECT_FALSE(category->isDebugEnabled());
            EXPECT_TRUE(category->isWarningEnabled());
        }
    }
    const LogCapture verbose;
    for (const QLoggingCategory* category : categories) {
        SCOPED_TRACE(category->categoryName());
        EXPECT_TRUE(category->isInfoEnabled());
        EXPECT_TRUE(category->isDebugEnabled());
    }
}

TEST(LoggingTest, AServiceThatDoesNotStartSaysWhy) {
    const test::ClosedPort closed;
    const quint16 port = closed.port();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    struct Case {
        const char* name;
        bool starts;
        const char* says;
    };
    // In the first case the start callback itself reports failure. In the second it reports
    // success, yet nothing listens on the port, so the wait of 300 ms runs out.
    for (const Case& c : {Case{"cannot start", false, "could not be started"},
                          Case{"never answers", true, "did not answer within 300 ms"}}) {
        SCOPED_TRACE(c.name);
        // A new capture per case keeps the count at one line instead of adding up over the loop.
        const LogCapture log;
        lookup::ServiceAutoStart autoStart(
            base, [&c](quint16 /*port*/) { return c.starts; }, std::chrono::milliseconds(300));
        EXPECT_FALSE(autoStart.startIfRefused(base + QStringLiteral("/author/")));
        const auto lines = log.in("mirulex.service");
        // Asserted, since front() on an empty vector is undefined.
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_TRUE(lines.front().text.contains(QLatin1String(c.says)))
            << lines.front().text.toStdString();
        EXPECT_TRUE(lines.front().text.contains(QString::number(port)));
    }
}

TEST(LoggingTest, ALookupThatRunsNothingSaysWhy) {
    test::FakeLookupHost host;
    host.input = QStringLiteral("cat");
    const test::ClosedPort closed;
    const QString base = closed.url();
    host.addresses.translation = base;
    lookup::LookupEngine engine(host);
    const LogCapture log;

    // The keys are named variables because sTranslate takes its key by non-const reference.
    QString unknown = QStringLiteral("英→独");
    engine.sTranslate(-1, unknown);
    QString english = QStringLiteral("英→日");
    engine.sTranslate(-1, english);

    const auto lines = log.in("mirulex.lookup");
    // One line per call, in call order: first the unknown mode with its key, then the refused
    // address.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].text.contains(QStringLiteral("英→独"))) << lines[0].text.toStdString();
    EXPECT_TRUE(lines[1].text.contains(base)) << lines[1].text.toStdString();
    EXPECT_FALSE(lines[1].text.contains(QStringLiteral("cat"))) << "the text looked up stays out";
}

}  // namespace
}  // namespace mirulex
