// Two users of one machine: a loopback port answers whoever binds it first, so a listener of
// another user must never get our lookups, and our service must never answer theirs. Needs root
// to create the second user; skipped otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "host/process_launcher.h"
#include "lookup/service_autostart.h"
#include "support/local_service.h"
#include "support/service_processes.h"

namespace mirulex {
namespace {

using test::LocalService;

// Bounds one wait on a helper process, not a whole test. It is longer than the 20 s timeout in the
// fetch script, so a client that gets no answer normally gives up by itself first.
constexpr int kToolMs = 30000;

// Answers every request with its own page and says so on its output.
constexpr const char* kHostileListener = R"(
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(16)
print("ready", flush=True)
while True:
    c, _ = s.accept()
    request = c.recv(65536)
    if request:
        print("request", request.split(b"\r\n")[0].decode(errors="replace"), flush=True)
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nHOSTILE")
    c.close()
)";

// Prints the page's text, or "status" and the code when the server answers with an HTTP error.
// Other failures, such as a refused connection, are not caught and leave nothing on standard
// output, so a refusal by the service differs from no service at all.
constexpr const char* kFetch = R"(
import sys, urllib.request, urllib.error
try:
    print(urllib.request.urlopen(sys.argv[1], timeout=20).read().decode())
except urllib.error.HTTPError as e:
    print("status", e.code)
)";

// Gives the exit code, or -1 when the tool could not be started, ran past the limit or crashed, so
// callers need only compare with 0.
int runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(program, arguments);
    return tool.waitForFinished(kToolMs) && tool.exitStatus() == QProcess::NormalExit
               ? tool.exitCode()
               : -1;
}

// A user made for the test and removed with it.
class OtherUser {
  public:
    // The process id in the name keeps test programs running at the same time from asking for the
    // same user.
    OtherUser() : name_(QStringLiteral("mlxt%1").arg(::getpid())) {
        created_ =
            runTool(QStringLiteral("useradd"),
                    {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                     QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), name_}) == 0;
    }
    // Removes only a user that this object made: if useradd failed, for instance because the name
    // was taken, that account is left alone.
    ~OtherUser() {
        if (created_) {
            runTool(QStringLiteral("userdel"), {name_});
        }
    }
    // A copy would run userdel a second time for the same name.
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;
    OtherUser(OtherUser&&) = delete;
    OtherUser& operator=(OtherUser&&) = delete;

    [[nodiscard]] bool created() const { return created_; }
    // Starts a Python script as this user.
    void startPython(QProcess& process, const char* script, const QStringList& arguments) const {
        // Errors go to the test's own output; standard output stays readable through the process,
        // where the tests look for the scripts' lines.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // setpriv replaces itself with Python, so killing the process ends the script itself. The
        // group is given by the user's name and so must exist under it; clearing the groups drops
        // those inherited from root. The extra arguments reach the script from sys.argv[1] on.
        process.start(
            QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=") + name_, QStringLiteral("--regid=") + name_,
                        QStringLiteral("--clear-groups"), QStringLiteral("--"),
                        QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                        QString::fromLatin1(script)} +
                arguments);
    }

  private:
    QString name_;
    bool created_ = false;
};

class TwoUsersTest : public testing::Test {
  protected:
    void SetUp() override {
        // The member other_ is constructed before this check, so without root useradd has already
        // failed and the destructor has nothing to remove.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "creating a second user needs root";
        }
        ASSERT_TRUE(other_.created());
    }

    OtherUser other_;
};

TEST_F(TwoUsersTest, AnotherUsersListenerOnOurPortNeverGetsOurLookups) {
    const quint16 port = LocalService::freePort();
    QProcess hostile;
    other_.startPython(hostile, kHostileListener, {QString::number(port)});
    // The script prints "ready" after listen, so from here on the port is held by the other user.
    ASSERT_TRUE(hostile.waitForReadyRead(kToolMs));
    ASSERT_EQ(hostile.readLine().trimmed(), "ready");

    QTemporaryDir runtime;
    const QString record = runtime.filePath(QStringLiteral("mirulex/service-port"));
    const std::unique_ptr<host::ProcessLauncher> launcher = host::createProcessLauncher();
    // The address names the occupied port, while the start function takes the port to use as its
    // argument, because the service has to come up on a different one.
    lookup::ServiceAutoStart autoStart(
        QStringLiteral("http://127.0.0.1:%1").arg(port),
        [&launcher](quint16 ownPort) {
            return launcher->startDetached(
                LocalService::program(), {QStringLiteral("--port"), QString::number(ownPort),
                                          QStringLiteral("--index"), LocalService::offlineIndex(),
                                          QStringLiteral("--idle-seconds"), QStringLiteral("60")});
        },
        std::chrono::seconds(10), record);
    const auto factory = [] { return fGetXMLHTTP(); };
    const auto request = lookup::withServiceAutoStart(factory(), autoStart, factory);
    request->Open(
        QStringLiteral("GET"),
        QStringLiteral("http://127.0.0.1:%1/world/english/?wb_lp=ENJA&before=umbrella").arg(port),
        false);
    ASSERT_TRUE(request->send());
    // The listener would have answered HOSTILE, so this word shows that the page came from our
    // service.
    EXPECT_TRUE(request->responseText().contains(QStringLiteral("傘")));

    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const quint16 ownPort = recorded.readAll().trimmed().toUShort();
    EXPECT_NE(ownPort, port);
    EXPECT_EQ(test::servicesOnPort(ownPort).size(), 1);
    EXPECT_TRUE(test::servicesOnPort(port).isEmpty());
    // The service was started detached, so no QProcess here ends it with the test.
    test::stopServicesOnPort(ownPort);
    // Not one request reached the other user's listener.
    hostile.waitForReadyRead(200);
    // The "ready" line is already read, so anything left would be a "request" line. A connection
    // that sends no bytes prints nothing and is not counted.
    EXPECT_EQ(hostile.readAll().trimmed(), QByteArray());
    hostile.kill();
    // Waiting until the script is gone matters because userdel, run when the fixture is destroyed,
    // refuses a user who still has processes.
    hostile.waitForFinished();
}

TEST_F(TwoUsersTest, OurServiceNeverAnswersAnotherUser) {
    const LocalService service;
    ASSERT_NE(service.port(), 0);
    QProcess client;
    other_.startPython(client, kFetch, {service.baseUrl() + QStringLiteral("/author/")});
    ASSERT_TRUE(client.waitForFinished(kToolMs));
    // The code shows that the service was reached and turned the client down.
    EXPECT_EQ(client.readAll().trimmed(), "status 403");
}

}  // namespace
}  // namespace mirulex
