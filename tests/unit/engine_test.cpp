// The service's translation engines against stand-ins of DeepL and LibreTranslate: what is
// sent, what each answer and failure becomes on the page, the cache, and the settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <cstdio>
#include <memory>

#include "engines/deepl_engine.h"
#include "engines/engine_answers.h"
#include "engines/libretranslate_engine.h"
#include "support/engine_stand_ins.h"
#include "support/local_service.h"

namespace mirulex::service::engines {
namespace {

using test::EngineStandIn;
using Api = EngineStandIn::Api;

const std::string kKey = "0123-secret-key";

// The dictionaries underneath, as plain as can be.
class OfflineStandIn final : public Answers {
  public:
    // Echoes both arguments, so an expected string such as "offline ENJA: dog" proves that the
    // fallback was asked and that it got the caller's pair and text unchanged.
    [[nodiscard]] QString translation(const QString& pairCode, const QString& text) const override {
        return QStringLiteral("offline %1: %2").arg(pairCode, text);
    }
    [[nodiscard]] std::optional<DictionaryEntry> dictionaryEntry(const QString&) const override {
        return std::nullopt;
    }
    [[nodiscard]] std::optional<Article> article(const QString&) const override {
        return std::nullopt;
    }
    [[nodiscard]] QByteArray identification(const QString&) const override { return {}; }
    [[nodiscard]] QString siteName(Site) const override { return QStringLiteral("offline"); }
    [[nodiscard]] QString footerHtml(Site) const override { return {}; }
};

// Leaving out the timeouts gives the engine the defaults of EngineTimeouts; only the test of a
// slow engine passes its own.
std::unique_ptr<TranslationEngine> engineFor(Api api, const QString& address,
                                             const std::string& key = kKey,
                                             EngineTimeouts timeouts = {}) {
    if (api == Api::deepl) {
        return std::make_unique<DeepLEngine>(address, QString::fromStdString(key), timeouts);
    }
    return std::make_unique<LibreTranslateEngine>(address, QString::fromStdString(key), timeouts);
}

EngineAnswers answersFor(Api api, const QString& address, const std::string& key = kKey,
                         EngineTimeouts timeouts = {}) {
    return EngineAnswers(engineFor(api, address, key, timeouts),
                         std::make_unique<OfflineStandIn>());
}

// The failure test expects these spellings on the page, and the pair test starts its case names
// with them, so they must match the engines' own names and hold only characters allowed in a test
// name.
const char* apiName(Api api) {
    return api == Api::deepl ? "DeepL" : "LibreTranslate";
}

// One language pair as the page names it, with the codes each engine must be sent for it. They
// differ by more than case: for JAEN, DeepL gets the target EN-US where LibreTranslate gets en.
struct PairCase {
    const char* pair;
    const char* deeplSource;
    const char* deeplTarget;
    const char* libreSource;
    const char* libreTarget;
};

class EnginePairTest : public testing::TestWithParam<std::tuple<Api, PairCase>> {};

TEST_P(EnginePairTest, SendsThePairInTheEnginesCodesAndShowsItsTranslation) {
    const auto [api, pair] = GetParam();
    EngineStandIn standIn(api, kKey);
    const EngineAnswers answers = answersFor(api, standIn.address());
    // The line break must survive the trip through JSON and back, so the text has two lines.
    const QString text = QStringLiteral("今日は\n天気がいい");

    const QString result = answers.translation(QString::fromLatin1(pair.pair), text);

    const std::vector<test::SeenRequest> seen = standIn.seen();
    // Stops the test here on a wrong count, since front() on an empty vector is undefined. Exactly
    // one also shows that a plain pair costs no extra request.
    ASSERT_EQ(seen.size(), 1U);
    const test::SeenRequest& request = seen.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.contentType, "application/json");
    if (api == Api::deepl) {
        EXPECT_EQ(request.path, "/v2/translate");
        EXPECT_EQ(request.authorization, "DeepL-Auth-Key " + kKey);
        // DeepL takes a list of texts. The whole text goes as one element, line break included,
        // and is not split by line.
        EXPECT_EQ(request.body.value(QStringLiteral("text")).toArray(), QJsonArray{text});
        EXPECT_EQ(request.body.value(QStringLiteral("source_lang")).toString(),
                  QLatin1String(pair.deeplSource));
        EXPECT_EQ(request.body.value(QStringLiteral("target_lang")).toString(),
                  QLatin1String(pair.deeplTarget));
        EXPECT_EQ(result, QStringLiteral("[%1] %2").arg(QLatin1String(pair.deeplTarget), text));
    } else {
        EXPECT_EQ(request.path, "/translate");
        // LibreTranslate gets its key in the body as api_key, so there must be no authorization
        // header.
        EXPECT_EQ(request.authorization, "");
        EXPECT_EQ(request.body.value(QStringLiteral("q")).toString(), text);
        EXPECT_EQ(request.body.value(QStringLiteral("source")).toString(),
                  QLatin1String(pair.libreSource));
        EXPECT_EQ(request.body.value(QStringLiteral("target")).toString(),
                  QLatin1String(pair.libreTarget));
        EXPECT_EQ(request.body.value(QStringLiteral("format")).toString(), u"text");
        EXPECT_EQ(request.body.value(QStringLiteral("api_key")).toString().toStdString(), kKey);
        EXPECT_EQ(result, QStringLiteral("[%1] %2").arg(QLatin1String(pair.libreTarget), text));
    }
}

// Combine crosses the two engines with the eight pairs, which makes sixteen tests.
INSTANTIATE_TEST_SUITE_P(
    EveryPage, EnginePairTest,
    testing::Combine(testing::Values(Api::deepl, Api::libreTranslate),
                     testing::Values(PairCase{"JAEN", "JA", "EN-US", "ja", "en"},
                                     PairCase{"ENJA", "EN", "JA", "en", "ja"},
                                     PairCase{"JAFR", "JA", "FR", "ja", "fr"},
                                     PairCase{"FRJA", "FR", "JA", "fr", "ja"},
                                     PairCase{"JAKO", "JA", "KO", "ja", "ko"},
                                     PairCase{"KOJA", "KO", "JA", "ko", "ja"},
                                     PairCase{"JACH", "JA", "ZH", "ja", "zh"},
                                     PairCase{"CHJA", "ZH", "JA", "zh", "ja"})),
    [](const testing::TestParamInfo<std::tuple<Api, PairCase>>& test) {
        // Joins engine and pair into a name such as DeepLJAEN; names must be unique within the
        // suite.
        return std::string(apiName(std::get<0>(test.param))) + std::get<1>(test.param).pair;
    });

// One way for an engine to fail and the reason the page must give for it. The reason stands
// between the fixed parts of the message, so it carries no closing full stop.
struct FailureCase {
    const char* name;
    Api api;
    int status;  // forced on the stand-in; 0: the key below is refused by the stand-in itself
    QString reason;
};

class EngineFailureTest : public testing::TestWithParam<FailureCase> {};

// A failed engine must not leave the reader without an answer: the first line names the engine and
// the reason, and the offline translation follows on the next line.
TEST_P(EngineFailureTest, AnswersOfflineUnderOneLineSayingWhichEngineFailedAndWhy) {
    const FailureCase& failure = GetParam();
    EngineStandIn standIn(failure.api, kKey);
    const std::string key = failure.status == 0 ? "wrong-key" : kKey;
    if (failure.status != 0) {
        standIn.failWith(failure.status);
    }
    const EngineAnswers answers = answersFor(failure.api, standIn.address(), key);

    const QString result = answers.translation(QStringLiteral("ENJA"), QStringLiteral("dog"));

    // The comparison covers the whole text, so anything added before, between or after the two
    // lines fails the test.
    EXPECT_EQ(result, QStringLiteral("%1で翻訳できませんでした：%2。辞書の結果を表示します。\n"
                                     "offline ENJA: dog")
                          .arg(QLatin1String(apiName(failure.api)), failure.reason));
    // The key the engine really used, right or wrong, must not reach the page with the error.
    EXPECT_FALSE(result.contains(QString::fromStdString(key)));
}

// A wrong key and a forced 403 must read the same for DeepL. Statuses with a wording of their own,
// such as 413, 429 and 456, show no number, while the server errors keep theirs: 500 and 503 share
// a sentence and differ in the code.
INSTANTIATE_TEST_SUITE_P(
    EveryError, EngineFailureTest,
    testing::Values(
        FailureCase{"DeepLBadRequest", Api::deepl, 400,
                    QStringLiteral("要求が受け付けられませんでした（HTTP 400）")},
        FailureCase{"DeepLBadKey", Api::deepl, 0, QStringLiteral("キーが無効です")},
        FailureCase{"DeepLForbidden", Api::deepl, 403, QStringLiteral("キーが無効です")},
        FailureCase{"DeepLTooLong", Api::deepl, 413, QStringLiteral("文章が長すぎます")},
        FailureCase{"DeepLTooMany", Api::deepl, 429,
                    QStringLiteral("要求が多すぎます。しばらく待ってからお試しください")},
        FailureCase{"DeepLQuota", Api::deepl, 456, QStringLiteral("今月の上限に達しました")},
        FailureCase{"DeepLServerError", Api::deepl, 500,
                    QStringLiteral("サーバーで障害が起きています（HTTP 500）")},
        FailureCase{"DeepLUnavailable", Api::deepl, 503,
                    QStringLiteral("サーバーで障害が起きています（HTTP 503）")},
        FailureCase{"LibreBadRequest", Api::libreTranslate, 400,
                    QStringLiteral("要求が受け付けられませんでした（failure）")},
        FailureCase{"LibreBadKey", Api::libreTranslate, 0, QStringLiteral("キーが無効です")},
        FailureCase{"LibreTooMany", Api::libreTranslate, 429,
                    QStringLiteral("要求が多すぎます。しばらく待ってからお試しください")},
        FailureCase{"LibreServerError", Api::libreTranslate, 500,
                    QStringLiteral("サーバーで障害が起きています（HTTP 500）")}),
    [](const testing::TestParamInfo<FailureCase>& test) { return test.param.name; });

TEST(EngineTransportTest, SlowEngineTimesOutToTheOfflineAnswer) {
    for (const Api api : {Api::deepl, Api::libreTranslate}) {
        EngineStandIn standIn(api, kKey);
        standIn.delayBy(std::chrono::milliseconds(1500));
        const EngineAnswers answers =
            answersFor(api, standIn.address(), kKey,
                       {std::chrono::milliseconds(1000), std::chrono::milliseconds(200)});
        // Only the start is compared; the failure test above already covers the rest of the
        // message.
        EXPECT_TRUE(
            answers.translation(QStringLiteral("ENJA"), QStringLiteral("dog"))
                .startsWith(QStringLiteral("%1で翻訳できませんでした：応答がありません（時間切れ）")
                                .arg(QLatin1String(apiName(api)))));
    }
}

TEST(EngineTransportTest, UnreachableEngineSaysItCannotConnect) {
    // Nothing is started on the free port, so the connection is refused at once and the test need
    // not wait for a timeout.
    const QString nobody =
        QStringLiteral("http://127.0.0.1:%1").arg(test::LocalService::freePort());
    const EngineAnswers answers = answersFor(Api::deepl, nobody);
    EXPECT_EQ(
        answers.translation(QStringLiteral("JAEN"), QStringLiteral("犬")),
        QStringLiteral("DeepLで翻訳できませんでした：接続できません。辞書の結果を表示します。\n"
                       "offline JAEN: 犬"));
}

// The address has a scheme other than http or https. The reader gets a reason of its own for this,
// apart from the one for a server that cannot be reached.
TEST(EngineTransportTest, AddressThatIsNoWebAddressIsRefusedWithoutARequest) {
    const EngineAnswers answers = answersFor(Api::libreTranslate, QStringLiteral("ftp://x"));
    EXPECT_TRUE(answers.translation(QStringLiteral("JAEN"), QStringLiteral("犬"))
                    .contains(QStringLiteral("アドレスが正しくありません")));
}

TEST(EngineCacheTest, RepeatedLookupCostsNoRequestAndFailuresAreAskedAgain) {
    EngineStandIn standIn(Api::deepl, kKey);
    const EngineAnswers answers = answersFor(Api::deepl, standIn.address());
    const QString first = answers.translation(QStringLiteral("ENJA"), QStringLiteral("dog"));
    EXPECT_EQ(answers.translation(QStringLiteral("ENJA"), QStringLiteral("dog")), first);
    EXPECT_EQ(standIn.seen().size(), 1U);

    // Another pair or text is another answer.
    (void)answers.translation(QStringLiteral("ENFR"), QStringLiteral("dog"));
    (void)answers.translation(QStringLiteral("ENJA"), QStringLiteral("cat"));
    // One more for the other pair and one more for the other text: both belong to the cache's key.
    EXPECT_EQ(standIn.seen().size(), 3U);

    // Asks a question not yet in the cache, so that it must go out. Were the failure kept, the
    // second call would repeat it and the count would stop at 4; as it is, the engine can recover
    // at the next lookup.
    standIn.failWith(429);
    (void)answers.translation(QStringLiteral("JAEN"), QStringLiteral("犬"));
    (void)answers.translation(QStringLiteral("JAEN"), QStringLiteral("犬"));
    EXPECT_EQ(standIn.seen().size(), 5U);
}

// With room for two, inserting c must push one entry out. Looking up a beforehand makes b the
// least recently used, so b goes; by order of insertion alone it would have been a.
TEST(EngineCacheTest, LeastRecentlyUsedAnswerIsLetGoFirst) {
    AnswerCache cache(2);
    cache.insert(QStringLiteral("a"), QStringLiteral("A"));
    cache.insert(QStringLiteral("b"), QStringLiteral("B"));
    // This lookup is also a step of the test: it counts as a use and moves a ahead of b.
    EXPECT_EQ(cache.find(QStringLiteral("a")), QStringLiteral("A"));
    cache.insert(QStringLiteral("c"), QStringLiteral("C"));
    EXPECT_EQ(cache.find(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(cache.find(QStringLiteral("a")), QStringLiteral("A"));
    EXPECT_EQ(cache.find(QStringLiteral("c")), QStringLiteral("C"));
}

// The ending :fx on the key selects the free API's host.
TEST(DeepLAddressTest, FreeKeysGoToTheFreeApi) {
    EXPECT_EQ(DeepLEngine::usualAddress(QStringLiteral("abcd-1234:fx")),
              u"https://api-free.deepl.com");
    EXPECT_EQ(DeepLEngine::usualAddress(QStringLiteral("abcd-1234")), u"https://api.deepl.com");
    // An empty address makes the engine choose the usual one for its key. The scope of the cache
    // shows which it chose, without a request.
    EXPECT_EQ(DeepLEngine(QString(), QStringLiteral("k:fx")).cacheScope(),
              u"https://api-free.deepl.com");
}

// Servers differ in their code for Chinese, so the engine reads the server's language list before
// a pair with Chinese and sends the code found there. The list must be kept: two lookups, one with
// Chinese as target and one as source, read it once.
TEST(LibreTranslateChineseTest, NewerServerListingZhHansGetsThatCodeReadOnce) {
    EngineStandIn standIn(Api::libreTranslate, kKey, "zh-Hans");
    const EngineAnswers answers = answersFor(Api::libreTranslate, standIn.address());
    EXPECT_EQ(answers.translation(QStringLiteral("JACH"), QStringLiteral("犬")), u"[zh-Hans] 犬");
    // The answer shows just the target code, so for this direction the test rests on the count
    // below.
    EXPECT_EQ(answers.translation(QStringLiteral("CHJA"), QStringLiteral("狗")), u"[ja] 狗");
    EXPECT_EQ(standIn.languageListsServed(), 1);
    // Pairs without Chinese never ask for the list.
    EngineStandIn older(Api::libreTranslate, kKey);
    // A new engine is needed here, because the first one has already read its list.
    const EngineAnswers plain = answersFor(Api::libreTranslate, older.address());
    (void)plain.translation(QStringLiteral("JAEN"), QStringLiteral("犬"));
    EXPECT_EQ(older.languageListsServed(), 0);
}

// Gives each test a settings file in a folder of its own, plus a way to read it that returns the
// settings together with whatever was written as a warning.
class EngineSettingsTest : public testing::Test {
  protected:
    // Uses EXPECT throughout, since the ASSERT macros return without a value and do not compile in
    // a function that returns one.
    QString write(const QByteArray& contents, mode_t mode) {
        QString path = folder.filePath(QStringLiteral("setting.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(contents), contents.size());
        file.close();
        // Set explicitly after writing, because the mode of a newly created file depends on the
        // umask, and the warning about the key depends on these bits.
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }
    // Catches the warnings in memory by handing the reader a stream in place of a real output.
    std::pair<EngineSettings, std::string> read(const QString& path) {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* warnings = open_memstream(&text, &size);
        EngineSettings settings = readEngineSettings(path, warnings);
        // Closing flushes the stream and sets text and size; before that neither may be relied on,
        // so the copy is made afterwards.
        std::fclose(warnings);
        std::string said(text, size);
        std::free(text);  // NOLINT(cppcoreguidelines-no-malloc): open_memstream allocates it
        return {settings, said};
    }
    QTemporaryDir folder;
};

// The comment after a semicolon and the blanks before it are not part of a value, and the slash at
// the end of the address is dropped. The semicolon rule leaves the colon in the key alone. Mode
// 0600 keeps others out, so there is no warning.
TEST_F(EngineSettingsTest, ReadsTheSectionWithItsCommentsAsWritten) {
    const auto [settings, warnings] =
        read(write("[Dictionary]\nFontSize=12\n[Engine]\n"
                   "Kind=DeepL            ; DeepL, LibreTranslate, or empty\n"
                   "Address=http://127.0.0.1:5000/   ; the API's base address\n"
                   "Key=abc:fx\n",
                   0600));
    EXPECT_EQ(settings.kind, EngineKind::deepl);
    EXPECT_EQ(settings.address, u"http://127.0.0.1:5000");
    EXPECT_EQ(settings.key, u"abc:fx");
    EXPECT_EQ(warnings, "");
}

// A key in a file that others can read still works, but the user is told. The warning must not
// quote the key, as it may end up in a log.
TEST_F(EngineSettingsTest, WarnsOnceOfAKeyEveryUserCanReadWithoutSayingIt) {
    const QString path = write("[Engine]\nKind=LibreTranslate\nKey=secret-value\n", 0644);
    const auto [settings, warnings] = read(path);
    EXPECT_EQ(settings.kind, EngineKind::libreTranslate);
    EXPECT_TRUE(settings.keyReadableByOthers);
    EXPECT_NE(warnings.find("every user can read it"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("secret-value"), std::string::npos);
    // The first line break is also the last character, so the warning is exactly one line.
    EXPECT_EQ(warnings.find('\n'), warnings.size() - 1);
    // Only read: the file keeps its mode.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644U);
}

// Three ways to end up without an engine: no section, no file, and a kind that is not known. The
// last also warns, since the user evidently wanted an engine.
TEST_F(EngineSettingsTest, NoSectionOrAnUnknownKindMeansTheOfflineDictionaries) {
    EXPECT_EQ(read(write("[Dictionary]\nFontSize=12\n", 0600)).first.kind, EngineKind::none);
    EXPECT_EQ(read(folder.filePath(QStringLiteral("missing.ini"))).first.kind, EngineKind::none);
    const auto [settings, warnings] = read(write("[Engine]\nKind=Babel\nKey=k\n", 0600));
    EXPECT_EQ(settings.kind, EngineKind::none);
    EXPECT_NE(warnings.find("unknown engine"), std::string::npos);
}

// Settings text and the two waits it must lead to, in milliseconds. The text is appended to an
// otherwise valid [Engine] section, so it has to open its own section.
struct TimeoutCase {
    const char* name;
    const char* services;  // section [Services] as written
    long long connectMs;
    long long readMs;
};

// The base class is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class EngineTimeoutSettingTest : public EngineSettingsTest,
                                 public testing::WithParamInterface<TimeoutCase> {};

// The program gives a lookup up after `Timeout` seconds: the engine's waits end before that.
TEST_P(EngineTimeoutSettingTest, EngineWaitsEndWithinTheProgramsTimeout) {
    const TimeoutCase& test = GetParam();
    const auto [settings, warnings] =
        read(write(QByteArray("[Engine]\nKind=DeepL\nKey=k\n") + test.services, 0600));
    EXPECT_EQ(settings.timeouts.connect.count(), test.connectMs);
    EXPECT_EQ(settings.timeouts.read.count(), test.readMs);
}

// Short timeouts are divided: 3 seconds give 3000 / 4 = 750 to connect and 3000 / 2 = 1500 to
// read, 2250 in all. In the longer cases connecting gets 4000 and reading the timeout less 5000:
// 60 seconds give 55000, together 59000. Either way the sum stays below the timeout, which leaves
// time to send the offline answer.
INSTANTIATE_TEST_SUITE_P(
    Timeout, EngineTimeoutSettingTest,
    testing::Values(TimeoutCase{"Missing", "", 4000, 10000},
                    TimeoutCase{"Default", "[Services]\nTimeout=15\n", 4000, 10000},
                    TimeoutCase{"OneSecond", "[Services]\nTimeout=1\n", 250, 500},
                    TimeoutCase{"Short", "[Services]\nTimeout=3\n", 750, 1500},
                    TimeoutCase{"Long", "[Services]\nTimeout=60\n", 4000, 55000},
                    // The program's own bounds: nothing or less than a second means the
                    // default, more than five minutes means five minutes.
                    TimeoutCase{"Zero", "[Services]\nTimeout=0\n", 4000, 10000},
                    TimeoutCase{"Negative", "[Services]\nTimeout=-5\n", 4000, 10000},
                    TimeoutCase{"NoNumber", "[Services]\nTimeout=soon\n", 4000, 10000},
                    TimeoutCase{"TooLong", "[Services]\nTimeout=100000\n", 4000, 295000}),
    [](const testing::TestParamInfo<TimeoutCase>& test) { return test.param.name; });

// The service started as the program starts it, with the settings file's path.
QString fetchPage(const QString& url, const QByteArray& form = {}) {
    // Turns Qt's asynchronous request into a plain call: it runs an event loop of its own until
    // the reply has finished and returns the body, whatever the HTTP status.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Ends a request that hangs. An aborted reply also emits finished, so the loop below cannot
    // wait for ever.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = nullptr;
    // The default argument is a null array and means GET; a form that was passed in is sent as
    // POST.
    if (form.isNull()) {
        reply = manager.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, form);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The request makes progress only while an event loop runs, and the connection to quit must
    // exist before it starts.
    loop.exec();
    QString page = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return page;
}

// A settings file for the service: the LibreTranslate stand-in as its engine.
QString writeServiceSettings(const QTemporaryDir& folder, const EngineStandIn& standIn,
                             const QString& more = {}) {
    // What is passed as more follows the Key line directly, so it can add keys to [Engine] or open
    // a new section.
    QString settings = folder.filePath(QStringLiteral("setting.ini"));
    QFile file(settings);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_GT(file.write(QStringLiteral("[Engine]\nKind=LibreTranslate\nAddress=%1\nKey=%2\n%3")
                             .arg(standIn.address(), QString::fromStdString(kKey), more)
                             .toUtf8()),
              0);
    file.close();
    // Keeps the file private, so the service has no cause to warn about the key.
    EXPECT_EQ(::chmod(QFile::encodeName(settings).constData(), 0600), 0);
    return settings;
}

// Runs the real service as a process of its own and checks the way from settings file to page, for
// the short lookup by GET and the long text by POST.
TEST(EngineServiceTest, PairPagesAndTheLongTextFormShowTheEnginesTranslation) {
    EngineStandIn standIn(Api::libreTranslate, kKey);
    QTemporaryDir folder;
    const test::LocalService service(
        {QStringLiteral("--settings"), writeServiceSettings(folder, standIn)});
    // Port 0 means that the service did not come up, and fetching pages would then be pointless.
    ASSERT_NE(service.port(), 0);

    const QString get =
        fetchPage(service.baseUrl() + QStringLiteral("/world/english/?wb_lp=ENJA&before=dog"));
    EXPECT_TRUE(get.contains(QStringLiteral("readonly>[ja] dog</textarea>"))) << get.toStdString();

    // The line break is percent-encoded by FullyEncoded, as a form body requires, and must appear
    // as a real line break in the page.
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("wb_lp"), QStringLiteral("JAFR"));
    form.addQueryItem(QStringLiteral("before"), QStringLiteral("一行目\n二行目"));
    const QString post = fetchPage(service.baseUrl() + QStringLiteral("/world/french/"),
                                   form.toString(QUrl::FullyEncoded).toUtf8());
    EXPECT_TRUE(post.contains(QStringLiteral("[fr] 一行目\n二行目</div>"))) << post.toStdString();
    EXPECT_FALSE(post.contains(QString::fromStdString(kKey)));
    // One request for each page, so showing a page does not translate its text twice.
    EXPECT_EQ(standIn.seen().size(), 2U);
}

TEST(EngineServiceTest, EngineSlowerThanTheTimeoutSettingGivesTheOfflineAnswer) {
    EngineStandIn standIn(Api::libreTranslate, kKey);
    // Longer than the engine may take within a Timeout of one second, far shorter than the
    // default waits: only the setting makes the service give up on it.
    standIn.delayBy(std::chrono::milliseconds(2000));
    QTemporaryDir folder;
    const test::LocalService service(
        {QStringLiteral("--settings"),
         writeServiceSettings(folder, standIn, QStringLiteral("[Services]\nTimeout=1\n"))});
    ASSERT_NE(service.port(), 0);
    const QString page =
        fetchPage(service.baseUrl() + QStringLiteral("/world/english/?wb_lp=ENJA&before=dog"));
    EXPECT_TRUE(page.contains(
        QStringLiteral("LibreTranslateで翻訳できませんでした：応答がありません（時間切れ）")))
        << page.toStdString();
}

}  // namespace
}  // namespace mirulex::service::engines
