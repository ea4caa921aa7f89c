// mirulex-wayland-clipboard-keeper: serves the clipboard content given on standard input through
// the compositor's data-control protocol from a process of its own, so that what the program put
// on the clipboard outlives it (a Wayland clipboard lives only as long as its owner serves it).
// It owns the clipboard before its first process exits (exit code 0; 1 when it could not take
// the clipboard, 2 on bad input), then serves from a detached child until another program takes
// the clipboard or the compositor goes.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/keeper/keeper_detach.h"
#include "host/wayland/data_control.h"

namespace {

using mirulex::host::wayland::Clock;
using mirulex::host::wayland::DataControl;
using mirulex::host::wayland::MimeData;
using mirulex::host::wayland::Selection;

constexpr auto kOwnershipPatience = std::chrono::seconds(2);
// Requestors that read slowly get their data in pieces; one that stops reading is dropped, and
// at most this many are served at once.
constexpr std::size_t kPieceBytes = 64U << 10;
constexpr std::size_t kMaxTransfers = 32;
constexpr auto kTransferPatience = std::chrono::seconds(20);

// One requestor's pipe and how far its data has gone.
struct Transfer {
    int fd;
    const std::string* data;
    std::size_t offset = 0;
    Clock::time_point lastStep;
};

class Keeper {
  public:
    Keeper(DataControl& control, std::vector<MimeData> formats)
        : control_(control), formats_(std::move(formats)) {}
    ~Keeper() {
        for (const Transfer& transfer : transfers_) {
            close(transfer.fd);
        }
    }
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;
    Keeper(Keeper&&) = delete;
    Keeper& operator=(Keeper&&) = delete;

    bool own() {
        std::vector<std::string> types;
        for (const MimeData& format : formats_) {
            types.push_back(format.mimeType);
        }
        return control_.own(
            Selection::clipboard, types,
            [this](const std::string& type, int fd) { accept(type, fd); },
            Clock::now() + kOwnershipPatience);
    }

    // Answers requests until another program owns the clipboard.
    void serve() {
        while (control_.owns(Selection::clipboard)) {
            const int connection = control_.prepareWait();
            if (connection < 0) {
                return;
            }
            std::vector<pollfd> waits{{connection, POLLIN, 0}};
            for (const Transfer& transfer : transfers_) {
                waits.push_back({transfer.fd, POLLOUT, 0});
            }
            const int ready = poll(waits.data(), waits.size(), 1000);
            for (std::size_t i = 0; ready > 0 && i + 1 < waits.size(); ++i) {
                if (waits[i + 1].revents != 0) {
                    step(transfers_[i]);
                }
            }
            dropEnded();
            if (!control_.handleEvents(ready > 0 && (waits[0].revents & POLLIN) != 0)) {
                return;
            }
        }
    }

  private:
    void accept(const std::string& type, int fd) {
        const auto format = std::ranges::find(formats_, type, &MimeData::mimeType);
        if (format == formats_.end() || transfers_.size() >= kMaxTransfers ||
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
            close(fd);
            return;
        }
        transfers_.push_back({fd, &format->data, 0, Clock::now()});
    }

    static void step(Transfer& transfer) {
        const std::size_t size = std::min(kPieceBytes, transfer.data->size() - transfer.offset);
        const ssize_t written = write(transfer.fd, transfer.data->data() + transfer.offset, size);
        if (written > 0) {
            transfer.offset += static_cast<std::size_t>(written);
            transfer.lastStep = Clock::now();
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            // The requestor went: nothing more to send.
            transfer.offset = transfer.data->size();
        }
    }

    void dropEnded() {
        const Clock::time_point now = Clock::now();
        std::erase_if(transfers_, [now](const Transfer& transfer) {
            const bool ended = transfer.offset >= transfer.data->size() ||
                               now - transfer.lastStep > kTransferPatience;
            if (ended) {
                close(transfer.fd);
            }
            return ended;
        });
    }

    DataControl& control_;
    std::vector<MimeData> formats_;
    std::vector<Transfer> transfers_;
};

}  // namespace

int main() {
    // A requestor that closes its pipe early must not end the keeper.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    std::optional<std::vector<MimeData>> formats = mirulex::host::wayland::decodeMimeData(input);
    if (!formats || formats->empty()) {
        std::fputs("mirulex-wayland-clipboard-keeper: unreadable clipboard content\n", stderr);
        return 2;
    }
    const std::unique_ptr<DataControl> control =
        DataControl::connect(Clock::now() + kOwnershipPatience);
    if (!control) {
        std::fputs("mirulex-wayland-clipboard-keeper: the compositor offers no data control\n",
                   stderr);
        return 1;
    }
    Keeper keeper(*control, std::move(*formats));
    if (!keeper.own()) {
        return 1;
    }
    if (!mirulex::host::keeper::serveFromDetachedChild()) {
        return 1;
    }
    keeper.serve();
    return 0;
}
