// The program's own stand-in for the web services it looks things up on, bound to 127.0.0.1:
// answers from the offline dictionaries, or from a demo vocabulary with fault modes for tests.
// The port is its lock: a second service for the same port exits quietly.

#include <httplib.h>
#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "author_page.h"
#include "binary_watch.h"
#include "data_location.h"
#include "demo_answers.h"
#include "dictionary_pages.h"
#include "engines/engine_answers.h"
#include "engines/engine_settings.h"
#include "fault_endpoints.h"
#include "host/socket_owners.h"
#include "identify_page.h"
#include "idle_stop.h"
#include "offline/index_builder.h"
#include "offline/offline_answers.h"
#include "request_guard.h"
#include "service_options.h"
#include "service_server.h"
#include "stop_signal.h"
#include "translation_pages.h"
#include "wiki_pages.h"

namespace {

using namespace mirulex::service;

constexpr std::size_t largestRequestBody = std::size_t{8} * 1024 * 1024;
// Idle kept connections each hold a worker, so there are plenty: a few of our own user's for
// minutes, any other for a second.
constexpr std::size_t workerThreads = 32;

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void addRoutes(httplib::Server& server, const Answers& answers, const ServiceOptions& options,
               const StopSignal& stop) {
    const FaultMode& fault = options.fault;
    const PageWrapper wrap = [&fault, &stop](httplib::Server::Handler page) {
        return withFault(fault, stop, std::move(page));
    };
    addTranslationPages(server, answers, wrap);
    addDictionaryPages(server, answers, wrap);
    addIdentifyPage(server, answers, wrap);
    addWikiPages(server, answers, wrap);
    addAuthorPage(server);
    if (options.testEndpoints) {
        addFaultEndpoints(server, stop);
    }
}

int bind(httplib::Server& server, std::uint16_t port) {
    // The library's default adds SO_REUSEPORT, with which a second service could bind the same
    // port beside the first; the port is this service's lock, so only SO_REUSEADDR is set.
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    const char* const host = "127.0.0.1";
    if (port == 0) {
        return server.bind_to_any_port(host);
    }
    return server.bind_to_port(host, port) ? port : -1;
}

// Another service of our own user already answering on the port means there is nothing to do;
// a listener of another user is never talked to.
bool portAnswers(std::uint16_t port) {
    if (mirulex::host::loopbackListener(mirulex::host::tcpListenersOn(port), port,
                                        mirulex::host::currentUid()) !=
        mirulex::host::PortOwner::us) {
        return false;
    }
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(std::chrono::seconds(1));
    return static_cast<bool>(client.Get("/author/"));
}

void logLine(const QString& line) {
    std::fprintf(stderr, "mirulex-local-service: %s\n", line.toLocal8Bit().constData());
}

std::unique_ptr<offline::OfflineDictionary> openDictionary(const ServiceOptions& options) {
    offline::IndexPlaces places;
    places.own = options.indexFile.isEmpty() ? offline::defaultIndexPath() : options.indexFile;
    if (!options.buildIndexOnly) {
        places.spare = offline::spareIndexPath();
    }
    // The package builds one index for every user; the user's own is the fallback, and the only
    // one of a build tree.
    if (options.indexFile.isEmpty() && isInstalledCopy()) {
        places.shared = QStringLiteral(MIRULEX_SHARED_INDEX);
    }
    return offline::OfflineDictionary::open(offline::SourceFiles::installed(), places, logLine);
}

// Returns at once: the offline index opens (or is built) in the background, and its pages say
// so meanwhile.
std::unique_ptr<Answers> loadDictionaryAnswers(const ServiceOptions& options) {
    if (!options.dataFile.isEmpty()) {
        return std::make_unique<DemoAnswers>(Vocabulary::fromFile(options.dataFile));
    }
    return std::make_unique<offline::OfflineAnswers>(openDictionary(options));
}

int buildIndexOnly(const ServiceOptions& options) {
    const std::unique_ptr<offline::OfflineDictionary> dictionary = openDictionary(options);
    dictionary->waitUntilChecked();
    if (const QString notice = dictionary->notice(); !notice.isEmpty()) {
        logLine(notice);
        return 1;
    }
    return 0;
}

// The engine of the settings translates; the dictionaries answer the rest and stand in for it.
std::unique_ptr<Answers> loadAnswers(const ServiceOptions& options) {
    std::unique_ptr<Answers> dictionaries = loadDictionaryAnswers(options);
    std::unique_ptr<engines::TranslationEngine> engine =
        engines::makeEngine(engines::readEngineSettings(
            options.settingsFile.isEmpty() ? engines::defaultSettingsPath() : options.settingsFile,
            stderr));
    if (!engine) {
        return dictionaries;
    }
    return std::make_unique<engines::EngineAnswers>(std::move(engine), std::move(dictionaries));
}

int run(const ServiceOptions& options) {
    if (options.buildIndexOnly) {
        return buildIndexOnly(options);
    }
    // Each worker thread would get a heap of its own and keep it resident after its first
    // request; requests are short and few at once, so two heaps serve them all. (A build the
    // service must make itself is slower so, and leaves little behind.)
    mallopt(M_ARENA_MAX, 2);
    StopSignal stop;
    ServiceServer server;
    server.new_task_queue = [] {
        return std::make_unique<httplib::ThreadPool>(workerThreads).release();
    };
    // A client that keeps its connection alive would otherwise wait out a delayed acknowledgement
    // before each answer's last segment.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(largestRequestBody);

    // Blocked before any thread starts, so only the sigwait below receives them.
    const sigset_t stopSet = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Bound before the answers load: the port is the lock. The offline index loads in the
    // background, so the stop signals and the idle stop work from here on in every state.
    const int port = bind(server, options.port);
    if (port < 0) {
        if (options.port != 0 && portAnswers(options.port)) {
            return 0;
        }
        std::fprintf(stderr, "mirulex-local-service: cannot listen on 127.0.0.1:%u\n",
                     static_cast<unsigned>(options.port));
        return 1;
    }
    const std::unique_ptr<Answers> answers = loadAnswers(options);
    IdleStop idle(options.idleLimit, stop);
    BinaryWatch binary(stop);
    const auto ownPort = static_cast<std::uint16_t>(port);
    server.set_pre_routing_handler(
        [&idle, &binary, ownPort](const httplib::Request& request, httplib::Response& response) {
            if (binary.replaced()) {
                response.status = 503;
                return httplib::Server::HandlerResponse::Handled;
            }
            idle.touch();
            return guardRequest(request, response, ownPort);
        });
    addRoutes(server, *answers, options, stop);
    std::printf("listening on http://127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::atomic<bool> listening{true};
    std::thread listener([&server, &listening] {
        server.listen_after_bind();
        listening = false;
    });
    int received = 0;
    sigwait(&stopSet, &received);
    stop.requestStop();
    // A stop asked for while the answers loaded arrives at once, maybe before the listener has
    // begun; the server ignores a stop until then, and the listener would run on for ever.
    while (listening && !server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
