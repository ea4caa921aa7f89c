// A stand-in for the web services the program looks things up on, bound to 127.0.0.1 and
// answering from the demo vocabulary, with fault modes for tests.

#include <httplib.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "author_page.h"
#include "data_location.h"
#include "dictionary_pages.h"
#include "fault_endpoints.h"
#include "identify_page.h"
#include "service_options.h"
#include "stop_signal.h"
#include "translation_pages.h"
#include "vocabulary.h"
#include "wiki_pages.h"

namespace {

using namespace mirulex::service;

constexpr std::size_t largestRequestBody = std::size_t{8} * 1024 * 1024;
// Idle keep-alive connections each hold a worker, so there are plenty, and they are let go
// soon: a stopping server waits for them.
constexpr std::size_t workerThreads = 32;
constexpr time_t keepAliveSeconds = 1;

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void addRoutes(httplib::Server& server, const Vocabulary& vocabulary, const FaultMode& fault,
               const StopSignal& stop) {
    const PageWrapper wrap = [&fault, &stop](httplib::Server::Handler page) {
        return withFault(fault, stop, std::move(page));
    };
    addTranslationPages(server, vocabulary, wrap);
    addDictionaryPages(server, vocabulary, wrap);
    addIdentifyPage(server, vocabulary, wrap);
    addWikiPages(server, vocabulary, wrap);
    addAuthorPage(server);
    addFaultEndpoints(server, stop);
}

int bind(httplib::Server& server, std::uint16_t port) {
    const char* const host = "127.0.0.1";
    if (port == 0) {
        return server.bind_to_any_port(host);
    }
    return server.bind_to_port(host, port) ? port : -1;
}

int run(const ServiceOptions& options) {
    const Vocabulary vocabulary = Vocabulary::fromFile(options.dataFile);
    StopSignal stop;
    httplib::Server server;
    server.new_task_queue = [] {
        return std::make_unique<httplib::ThreadPool>(workerThreads).release();
    };
    server.set_keep_alive_timeout(keepAliveSeconds);
    // A client that keeps its connection alive would otherwise wait out a delayed acknowledgement
    // before each answer's last segment.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(largestRequestBody);
    addRoutes(server, vocabulary, options.fault, stop);

    // Blocked before any thread starts, so only the sigwait below receives them.
    const sigset_t stopSet = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const int port = bind(server, options.port);
    if (port < 0) {
        std::fprintf(stderr, "mirulex-local-service: cannot listen on 127.0.0.1:%u\n",
                     static_cast<unsigned>(options.port));
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::thread listener([&server] { server.listen_after_bind(); });
    int received = 0;
    sigwait(&stopSet, &received);
    stop.requestStop();
    server.stop();
    listener.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return run(parseServiceOptions(arguments, defaultDataFile()));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "mirulex-local-service: %s\n%s", error.what(), serviceUsage);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mirulex-local-service: %s\n", error.what());
        return 1;
    }
}
