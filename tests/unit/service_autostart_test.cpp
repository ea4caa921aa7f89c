// The program starts its own local service when a lookup finds the service's port refusing
// connections; the service holds its port as a lock and stops when nobody uses it.
#include "lookup/service_autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <map>

#include "host/process_launcher.h"
#include "support/local_service.h"
#include "support/service_processes.h"
#include "support/wait_until.h"

namespace mirulex::lookup {
namespace {

using test::LocalService;

// Serves both as the time an auto start may wait for its service and as the limit for a service to
// report that it listens.
constexpr std::chrono::seconds kWait{10};

QString baseOf(quint16 port) {
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// The idle time is a safeguard too: a service that a broken test leaves behind ends by itself
// after a minute without use.
QStringList serviceArguments(quint16 port, int idleSeconds = 60) {
    return {QStringLiteral("--port"),         QString::number(port),
            QStringLiteral("--index"),        LocalService::offlineIndex(),
            QStringLiteral("--idle-seconds"), QString::number(idleSeconds)};
}

// Keeps the result of send apart from the text, so a test can tell a failed connection from a
// reply with an empty body.
struct Fetched {
    bool sent = false;
    QString text;
};

class ServiceAutoStartTest : public testing::Test {
  protected:
    // A service started detached is no child object of the test that a destructor could end, so it
    // is looked up by its port. TearDown also runs after a failed ASSERT in the test body.
    void TearDown() override { test::stopServicesOnPort(port_); }

    // The returned object calls back into the fixture to launch, so it must not outlive the test.
    // Its launcher runs the real program but on the offline index.
    ServiceAutoStart autoStartFor(const QString& ownService) {
        return {ownService,
                [this](quint16 port) {
                    // Counted before the launch, so an attempt that fails is counted as well.
                    ++starts_;
                    return launcher_->startDetached(LocalService::program(),
                                                    serviceArguments(port));
                },
                kWait};
    }

    // The wrapper gets one request to begin with and the factory for making more. Opening with
    // false makes the request synchronous: when send returns, any start of the service and the
    // wait for it are over, and the counters can be checked at once.
    static Fetched fetch(ServiceAutoStart& autoStart, const QString& url) {
        const auto factory = [] { return fGetXMLHTTP(); };
        const auto request = withServiceAutoStart(factory(), autoStart, factory);
        request->Open(QStringLiteral("GET"), url, false);
        Fetched fetched;
        fetched.sent = request->send();
        fetched.text = request->responseText();
        return fetched;
    }

    // GoogleTest builds a new fixture for each test, so each test gets its own port and a start
    // count of zero.
    const quint16 port_ = LocalService::freePort();
    std::unique_ptr<host::ProcessLauncher> launcher_ = host::createProcessLauncher();
    int starts_ = 0;
};

TEST_F(ServiceAutoStartTest, LookupStartsTheServiceWhenNothingListens) {
    ASSERT_TRUE(launcher_->capabilities().ownSession);
    ServiceAutoStart autoStart = autoStartFor(baseOf(port_));
    const Fetched fetched = fetch(
        autoStart, baseOf(port_) + QStringLiteral("/world/english/?wb_lp=ENJA&before=umbrella"));
    EXPECT_TRUE(fetched.sent);
    EXPECT_TRUE(fetched.text.contains(QStringLiteral("readonly>傘、")))
        << fetched.text.toStdString();
    EXPECT_EQ(starts_, 1);
    // One start must also mean one process: the count above comes from the launcher callback, this
    // one from the processes found on the port.
    ASSERT_EQ(test::servicesOnPort(port_).size(), 1);

    // Running now: the next lookup goes straight to it.
    EXPECT_TRUE(fetch(autoStart, baseOf(port_) + QStringLiteral("/author/")).sent);
    EXPECT_EQ(starts_, 1);
}

// Each address differs from our own in one part: the port, the loopback host or the scheme. A
// match on the port or the host alone would start a service here for a request it could not serve.
TEST_F(ServiceAutoStartTest, AddressesThatAreNotOursAreNeverStarted) {
    const quint16 otherPort = LocalService::freePort();
    ServiceAutoStart autoStart = autoStartFor(baseOf(port_));
    for (const QString& url : {baseOf(otherPort) + QStringLiteral("/author/"),
                               QStringLiteral("http://127.0.0.2:%1/author/").arg(port_),
                               QStringLiteral("https://127.0.0.1:%1/author/").arg(port_)}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_FALSE(fetch(autoStart, url).sent);
    }
    // Without an own address nothing counts as ours, so even the port used by the other tests gets
    // no service.
    ServiceAutoStart disabled = autoStartFor(QString());
    EXPECT_FALSE(fetch(disabled, baseOf(port_) + QStringLiteral("/author/")).sent);
    EXPECT_EQ(starts_, 0);
    EXPECT_TRUE(test::servicesOnPort(port_).isEmpty());
}

TEST_F(ServiceAutoStartTest, ServiceThatAnswersBadlyIsNotReplaced) {
    // This service listens and accepts but drops the request. The failure is therefore not a
    // refused connection, and a second service would find the port taken anyway.
    const LocalService faulty({QStringLiteral("--fault"), QStringLiteral("drop")});
    ServiceAutoStart autoStart = autoStartFor(faulty.baseUrl());
    EXPECT_FALSE(fetch(autoStart, faulty.baseUrl() + QStringLiteral("/dsearch?p=x")).sent);
    EXPECT_EQ(starts_, 0);
}

// Two programs that find the service down at the same moment both start one: the second
// finds the port taken and leaves quietly.
TEST_F(ServiceAutoStartTest, TwoServicesStartedAtOnceLeaveOne) {
    std::array<QProcess, 2> services;
    for (QProcess& service : services) {
        service.setProgram(LocalService::program());
        service.setArguments(serviceArguments(port_));
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    // Starting in a loop of its own, after both are set up, brings the two starts as close
    // together as possible so that they compete for the port.
    for (QProcess& service : services) {
        service.start();
    }
    // Exactly one must have ended. If both gave up the port, the count would go on to two and the
    // wait would fail.
    ASSERT_TRUE(test::waitUntil([&] {
        return std::count_if(services.begin(), services.end(), [](const QProcess& service) {
                   return service.state() == QProcess::NotRunning;
               }) == 1;
    }));
    const auto quitter = std::find_if(services.begin(), services.end(), [](const QProcess& s) {
        return s.state() == QProcess::NotRunning;
    });
    EXPECT_EQ(quitter->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quitter->exitCode(), 0);
    // The one that leaves must print nothing, since a line on its standard output could be taken
    // for the report of a service that listens.
    EXPECT_TRUE(quitter->readAllStandardOutput().isEmpty());
    ServiceAutoStart autoStart = autoStartFor(baseOf(port_));
    EXPECT_TRUE(fetch(autoStart, baseOf(port_) + QStringLiteral("/author/")).sent);
    // Zero starts prove that the reply came from the survivor and not from a service the lookup
    // had to start itself.
    EXPECT_EQ(starts_, 0);
    // The process that has already quit is not affected by these calls; the survivor is ended and
    // waited for before its QProcess object is destroyed.
    for (QProcess& service : services) {
        service.terminate();
        service.waitForFinished();
    }
}

TEST_F(ServiceAutoStartTest, ServiceStopsAfterItsIdleTime) {
    QProcess service;
    service.setProgram(LocalService::program());
    service.setArguments(serviceArguments(port_, 1));
    service.start();
    ASSERT_TRUE(service.waitForReadyRead(10000));
    // Auto start is switched off here, since otherwise the last fetch of this test would bring the
    // stopped service back and succeed.
    ServiceAutoStart untouched = autoStartFor(QString());
    EXPECT_TRUE(fetch(untouched, baseOf(port_) + QStringLiteral("/author/")).sent);
    // The timer starts after the reply has arrived, a little later than the service's own idle
    // second can begin. The lower limit below is therefore 900 ms and not 1000.
    QElapsedTimer idle;
    idle.start();
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_GE(idle.elapsed(), 900);
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_FALSE(fetch(untouched, baseOf(port_) + QStringLiteral("/author/")).sent);
}

// A stop asked for while the service loads (here: builds its index) ends it once it has loaded:
// the signal used to arrive before the listener began, which then ran for ever.
TEST(LocalServiceLifetimeTest, StopAskedWhileItLoadsEndsIt) {
    // The folder is empty, so there is no index to load and the service has to build one, which
    // gives the test time to send its signal.
    QTemporaryDir cache;
    QProcess service;
    service.setProgram(LocalService::program());
    service.setArguments({QStringLiteral("--port"), QString::number(LocalService::freePort()),
                          QStringLiteral("--index"),
                          cache.filePath(QStringLiteral("offline.index"))});
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.start();
    ASSERT_TRUE(test::waitUntil([&] { return service.readAll().contains("building it"); },
                                std::chrono::seconds(10)));
    service.terminate();
    // The limit is generous because the stop takes effect after the build has finished, not at the
    // signal.
    ASSERT_TRUE(service.waitForFinished(60000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
}

// In every state of its index the service answers and stops, by signal or when idle: while the
// index is built, and with a FIFO at the index's path (which used to hold the service for good,
// its stop signals never taken). A lookup meanwhile gets the page saying the dictionary is being
// prepared, or the entry itself.
struct IndexState {
    const char* name;
    bool fifoAtThePath;
    bool idleStop;  // else SIGTERM
};

class ServiceWhileItsIndexLoadsTest : public testing::TestWithParam<IndexState> {};

TEST_P(ServiceWhileItsIndexLoadsTest, AnswersAndStops) {
    // A new folder for each case, so no case finds the index that an earlier one has built.
    QTemporaryDir cache;
    const QString index = cache.filePath(QStringLiteral("offline.index"));
    if (GetParam().fifoAtThePath) {
        // Opening a FIFO for reading blocks until some process opens it for writing, and here none
        // does. A service that read its index before serving would hang at this point.
        ASSERT_EQ(mkfifo(QFile::encodeName(index).constData(), 0600), 0);
    }
    const quint16 port = LocalService::freePort();
    QProcess service;
    service.setProgram(LocalService::program());
    // With 600 seconds the idle stop cannot happen within the 30 seconds waited below, so an exit
    // in the signal cases must come from the signal. With 2 seconds no signal is sent and the idle
    // time alone has to end it.
    service.setArguments({QStringLiteral("--port"), QString::number(port),
                          QStringLiteral("--index"), index, QStringLiteral("--idle-seconds"),
                          QString::number(GetParam().idleStop ? 2 : 600)});
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start();
    ASSERT_TRUE(service.waitForStarted());
    // The report must come while the index is still loading, or in the FIFO cases cannot load, so
    // listening may not depend on it.
    ASSERT_TRUE(test::waitUntil(
        [&] { return service.readAllStandardOutput().contains("listening"); }, kWait));

    const auto request = fGetXMLHTTP();
    request->Open(QStringLiteral("GET"),
                  baseOf(port) + QStringLiteral("/dsearch?enc=UTF-8&p=%E7%8C%AB"), false);
    ASSERT_TRUE(request->send());
    const QString page = request->responseText();
    // How far the index has come at this moment is a matter of timing, so either page is right.
    // The address asks for 猫, whose UTF-8 bytes are E7 8C AB.
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>辞書を準備しています…</h1>")) ||
                page.contains(QStringLiteral("<h1>猫【ねこ】</h1>")))
        << page.toStdString();

    if (!GetParam().idleStop) {
        service.terminate();
    }
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(States, ServiceWhileItsIndexLoadsTest,
                         testing::Values(IndexState{"BuildingStoppedBySignal", false, false},
                                         IndexState{"BuildingStoppedWhenIdle", false, true},
                                         IndexState{"FifoStoppedBySignal", true, false},
                                         IndexState{"FifoStoppedWhenIdle", true, true}),
                         [](const testing::TestParamInfo<IndexState>& test) {
                             return test.param.name;
                         });

}  // namespace
}  // namespace mirulex::lookup

namespace mirulex::lookup {
namespace {

// Where requests for our own service go, by who owns which port; no process is started.
class ServiceRouteTest : public testing::Test {
  protected:
    // Builds a new object at each call, so two calls share nothing but the record file and the
    // owner table, much like two runs of the program. The launcher always reports failure, and the
    // table takes the place of a look at the real ports.
    ServiceAutoStart autoStart() {
        return {QStringLiteral("http://127.0.0.1:47810"), [](quint16) { return false; },
                std::chrono::seconds(1), record_,
                [this](quint16 port) {
                    // A port missing from the table counts as free, so whichever port the route
                    // picks for a move is available.
                    const auto found = owners_.find(port);
                    return found == owners_.end() ? host::PortOwner::nobody : found->second;
                }};
    }
    void writeRecord(quint16 port) const {
        // The folder for the record does not exist in a new temporary directory, and opening a
        // file for writing does not create it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(record_).absolutePath()));
        QFile file(record_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(port) + '\n');
    }
    // Gives 0 both for a missing record and for one that is not a port number, so 0 stands for
    // nothing recorded.
    [[nodiscard]] quint16 recorded() const {
        QFile file(record_);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toUShort() : 0;
    }
    static QString page(quint16 port) {
        return QStringLiteral("http://127.0.0.1:%1/dsearch?p=x").arg(port);
    }

    // Must stay above record_, whose initializer asks it for a path; members are initialized in
    // the order of their declaration.
    QTemporaryDir folder_;
    const QString record_ = folder_.filePath(QStringLiteral("mirulex/service-port"));
    std::map<quint16, host::PortOwner> owners_;
};

TEST_F(ServiceRouteTest, OurOwnOrAFreePortKeepsTheAddress) {
    for (const host::PortOwner owner : {host::PortOwner::us, host::PortOwner::nobody}) {
        owners_[47810] = owner;
        EXPECT_EQ(autoStart().route(page(47810)), page(47810));
    }
    // Keeping the address must leave no record, or later lookups would follow it to another port.
    EXPECT_EQ(recorded(), 0);
}

TEST_F(ServiceRouteTest, AnotherUsersPortMovesOursToARecordedFreeOne) {
    owners_[47810] = host::PortOwner::someoneElse;
    ServiceAutoStart start = autoStart();
    const QString routed = start.route(page(47810));
    const quint16 moved = recorded();
    // A check that ends the test, since comparing pages with port 0 would say nothing.
    ASSERT_NE(moved, 0);
    EXPECT_NE(moved, 47810);
    // Only the port may change; the path and the query of the request have to come through the
    // move as they were.
    EXPECT_EQ(routed, page(moved));
    EXPECT_TRUE(start.isOwnService(routed));
    // The next lookup keeps to it.
    EXPECT_EQ(start.route(page(47810)), page(moved));
}

TEST_F(ServiceRouteTest, ARecordedServiceOfOursIsUsedAndAForeignOneReplaced) {
    owners_[47810] = host::PortOwner::someoneElse;
    writeRecord(50123);
    owners_[50123] = host::PortOwner::us;
    // With 47810 taken, a recorded port that is ours is reused instead of picking a third one.
    EXPECT_EQ(autoStart().route(page(47810)), page(50123));
    // Ours moved away earlier and runs on: used rather than starting a second on 47810.
    owners_[47810] = host::PortOwner::nobody;
    EXPECT_EQ(autoStart().route(page(47810)), page(50123));
    // Another user took the recorded port meanwhile.
    owners_[47810] = host::PortOwner::someoneElse;
    owners_[50123] = host::PortOwner::someoneElse;
    const QString routed = autoStart().route(page(47810));
    // The record is read after route() has returned, because route() is what replaces the foreign
    // port in it.
    EXPECT_NE(recorded(), 50123);
    EXPECT_EQ(routed, page(recorded()));
}

TEST_F(ServiceRouteTest, OtherAddressesAreUsedAsTheyAre) {
    // Somebody else owns port 8080, yet its address stays: ownership matters only for the address
    // of our own service. The other two have our port number but another scheme or host.
    owners_[8080] = host::PortOwner::someoneElse;
    for (const QString& address :
         {QStringLiteral("http://127.0.0.1:8080/x"), QStringLiteral("https://127.0.0.1:47810/x"),
          QStringLiteral("http://example.test:47810/x")}) {
        EXPECT_EQ(autoStart().route(address), address);
    }
}

}  // namespace
}  // namespace mirulex::lookup
