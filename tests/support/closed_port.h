#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

namespace mirulex::test {

// A loopback port where nothing listens, for as long as this object lives: a socket bound to it
// without SO_REUSEADDR keeps every other program from binding it (a port that was merely free a
// moment ago may be taken by a parallel test's server), and since it never listens, connections
// to it are refused.
class ClosedPort {
  public:
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~ClosedPort() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Q_DISABLE_COPY_MOVE(ClosedPort)

    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  private:
    int fd_;
    quint16 port_ = 0;
};

}  // namespace mirulex::test
