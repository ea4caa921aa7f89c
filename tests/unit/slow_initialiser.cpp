// A library whose initialiser registers a cleanup handler first, as OpenSSL's does, and then
// takes its time: a process that starts to exit while it runs has run the handler under it.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

std::atomic<bool> cleanedUp{false};

void cleanUp() {
    cleanedUp = true;
}

[[gnu::constructor]] void initialise() {
    std::atexit(cleanUp);
    if (const char* started = std::getenv("MIRULEX_INITIALISER_STARTED")) {
        std::ofstream{started}.flush();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (cleanedUp) {
        _exit(3);
    }
}

}  // namespace
