// A hostile owner of a Wayland selection for the tests: it takes the selection through data
// control with one text type and then never sends its data ("stall", the pipe stays open) or
// sends without end ("flood", 200 MB). Prints "ready" once it owns the selection; serves until
// another program takes it or it is killed.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/wayland/data_control.h"

using mirulex::host::wayland::Clock;
using mirulex::host::wayland::DataControl;
using mirulex::host::wayland::Selection;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: selection_owner stall|flood clipboard|primary\n", stderr);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const std::string_view mode = argv[1];
    const Selection selection =
        std::string_view(argv[2]) == "primary" ? Selection::primary : Selection::clipboard;
    const std::unique_ptr<DataControl> control =
        DataControl::connect(Clock::now() + std::chrono::seconds(5));
    if (!control) {
        return 1;
    }
    std::vector<int> held;
    const auto send = [&](const std::string& /*type*/, int fd) {
        if (mode == "stall") {
            held.push_back(fd);
            return;
        }
        if (fork() == 0) {
            const std::string piece(1 << 20, 'a');
            for (int i = 0; i < 200; ++i) {
                if (write(fd, piece.data(), piece.size()) < 0) {
                    break;
                }
            }
            _exit(0);
        }
        close(fd);
    };
    if (!control->own(selection, {"text/plain;charset=utf-8", "UTF8_STRING"}, send,
                      Clock::now() + std::chrono::seconds(5))) {
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    control->dispatchUntil(Clock::time_point::max(), [&] { return !control->owns(selection); });
    return 0;
}
