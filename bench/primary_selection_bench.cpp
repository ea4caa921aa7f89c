// The cost of reading the primary selection through data control at launch, as the Wayland
// desktop does when the accessibility bus gave nothing: a connection of its own, the seat's
// selections, then the text from its owner (wl-copy here). The floor is what any Wayland client
// pays first: a connection and one round trip. Rounds alternate so that both see the same load.
// Run inside tests/support/with-x11.sh and tests/support/with-compositor.sh sway.
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/wayland/data_control.h"

namespace {

using mirulex::host::wayland::Clock;
using mirulex::host::wayland::DataControl;
using mirulex::host::wayland::Selection;

double medianMs(std::vector<double> samples) {
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
}

double floorRound() {
    const Clock::time_point start = Clock::now();
    wl_display* const display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::exit(1);
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double primaryRound(const std::string& expected) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(300);
    const std::unique_ptr<DataControl> control = DataControl::connect(deadline);
    if (!control || control->text(Selection::primary, deadline, 1U << 20) != expected) {
        std::fputs("primary_selection_bench: the primary selection did not come\n", stderr);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    const std::string expected = "辞書 word";
    const std::string command = "printf '%s' '" + expected + "' | wl-copy --primary";
    if (std::system(command.c_str()) != 0) {
        return 1;
    }
    constexpr int kRounds = 200;
    std::vector<double> floor;
    std::vector<double> primary;
    for (int round = 0; round < kRounds; ++round) {
        floor.push_back(floorRound());
        primary.push_back(primaryRound(expected));
    }
    const double floorMs = medianMs(floor);
    const double primaryMs = medianMs(primary);
    std::printf("connection and round trip (floor)   p50 %.3f ms\n", floorMs);
    std::printf("primary selection through data control p50 %.3f ms  (%.2f x floor)\n", primaryMs,
                primaryMs / floorMs);
    return 0;
}
