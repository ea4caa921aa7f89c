// Starts a program and watches it from outside on the X display: when its window is first drawn
// in full, what it uses once idle, how fast lookups typed into it are drawn. Prints one
// "name value" line per figure, in milliseconds unless the name says otherwise.
//
// Usage: mirulex-bench-observer [options] -- program [arguments]
//   --timeout-s S        give up on any one wait after S seconds (15)
//   --settle-ms N        after the first frame, keep watching N ms for a window made anew (400)
//   --paste-key KEY      once the window has the focus, press Ctrl+V and then KEY; report the
//                        time from exec to the result drawn, and from the keys to it
//   --lookups N          type the --texts in turn, press --lookup-key, N times; report each
//                        lookup from the key press to the result drawn, and the time the
//                        service takes for --service-prefix followed by the same text
//   --lookup-key KEY     (F1)   --texts A,B   (cat,dog)   --service-prefix URL (without it,
//                        no service time is reported)
//   --focus-key KEY      pressed before each lookup's text, for a program whose search field
//                        gives the focus away once it has looked a word up
//   --pause-ms N         after each lookup's text, wait N ms before the key (250): a pause
//                        past a second leaves a kept connection idle as long as a user's does
//   --result-top Y       results are what is drawn at or below Y in the window (78)
//   --result-quiet-ms N  a result is drawn once what shows there stays the same for N ms (300)
//   --idle-s S           after --idle-settle-ms (3000), measure S seconds of idle
//   --paste-texts        lookups paste their text from the clipboard (any script) rather than
//                        type it
//   --memory             after the lookups, report the memory of the program's processes and
//                        of the --also-pid process (its service), all summed
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "observer/process_figures.h"
#include "observer/service_timer.h"
#include "observer/window_watch.h"

namespace {

using namespace mirulex::bench;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Options {
    int timeoutS = 15;
    int settleMs = 400;
    std::string pasteKey;
    int lookups = 0;
    std::string lookupKey = "F1";
    std::string focusKey;
    std::vector<std::string> texts{"cat", "dog"};
    std::string servicePrefix;
    int resultTop = 78;
    int resultQuietMs = 300;
    int pauseMs = 250;
    double idleS = 0;
    int idleSettleMs = 3000;
    bool pasteTexts = false;
    bool memory = false;
    pid_t alsoPid = 0;
    std::vector<char*> command;
};

std::vector<std::string> splitAtCommas(const std::string& list) {
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        items.push_back(item);
    }
    return items;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    int index = 1;
    const auto value = [&]() -> std::string {
        if (index + 1 >= argc) {
            throw std::runtime_error(std::string(argv[index]) + " needs a value");
        }
        return argv[++index];
    };
    for (; index < argc; ++index) {
        const std::string name = argv[index];
        if (name == "--") {
            options.command.assign(argv + index + 1, argv + argc);
            break;
        }
        if (name == "--timeout-s") {
            options.timeoutS = std::stoi(value());
        } else if (name == "--settle-ms") {
            options.settleMs = std::stoi(value());
        } else if (name == "--paste-key") {
            options.pasteKey = value();
        } else if (name == "--lookups") {
            options.lookups = std::stoi(value());
        } else if (name == "--lookup-key") {
            options.lookupKey = value();
        } else if (name == "--focus-key") {
            options.focusKey = value();
        } else if (name == "--texts") {
            options.texts = splitAtCommas(value());
        } else if (name == "--service-prefix") {
            options.servicePrefix = value();
        } else if (name == "--result-top") {
            options.resultTop = std::stoi(value());
        } else if (name == "--pause-ms") {
            options.pauseMs = std::stoi(value());
        } else if (name == "--result-quiet-ms") {
            options.resultQuietMs = std::stoi(value());
        } else if (name == "--idle-s") {
            options.idleS = std::stod(value());
        } else if (name == "--idle-settle-ms") {
            options.idleSettleMs = std::stoi(value());
        } else if (name == "--paste-texts") {
            options.pasteTexts = true;
        } else if (name == "--memory") {
            options.memory = true;
        } else if (name == "--also-pid") {
            options.alsoPid = std::stoi(value());
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    if (options.command.empty() || options.texts.empty()) {
        throw std::runtime_error(
            "usage: mirulex-bench-observer [options] -- program [arguments] (see the source)");
    }
    options.command.push_back(nullptr);
    return options;
}

// The program, started with its standard output discarded so that only figures reach ours.
class Child {
  public:
    explicit Child(const std::vector<char*>& command) : pid_(fork()) {
        if (pid_ < 0) {
            throw std::runtime_error("cannot fork");
        }
        if (pid_ == 0) {
            if (std::freopen("/dev/null", "w", stdout) == nullptr) {
                _exit(126);
            }
            execvp(command.front(), command.data());
            std::perror(command.front());
            _exit(127);
        }
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&&) = delete;
    Child& operator=(Child&&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }

    [[nodiscard]] bool running() {
        if (!ended_ && waitpid(pid_, nullptr, WNOHANG) == pid_) {
            ended_ = true;
        }
        return !ended_;
    }

    // Asks the program to end as a desktop session would, then insists.
    void stop() {
        if (!running()) {
            return;
        }
        kill(pid_, SIGTERM);
        for (int waited = 0; waited < 500 && running(); ++waited) {
            usleep(10000);
        }
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            ended_ = true;
        }
    }

  private:
    pid_t pid_;
    bool ended_ = false;
};

void print(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
}

void requireFocus(WindowWatch& watch, Child& child, TimePoint deadline) {
    if (!watch.pumpUntil([&] { return watch.hasFocus() || !child.running(); }, deadline) ||
        !child.running()) {
        throw std::runtime_error("the window never got the keyboard focus");
    }
}

// Presses the keys and returns when their result was drawn, and the time of the press.
std::pair<TimePoint, TimePoint> pressAndWaitForResult(WindowWatch& watch, const Options& options,
                                                      const std::vector<std::string>& keys) {
    TimePoint pressed;
    const auto drawn = watch.lastChangeBelow(
        options.resultTop,
        [&] {
            pressed = Clock::now();
            for (const std::string& key : keys) {
                watch.pressKey(key);
            }
        },
        milliseconds(options.resultQuietMs), Clock::now() + seconds(options.timeoutS));
    if (!drawn) {
        throw std::runtime_error("no result was drawn");
    }
    return {pressed, *drawn};
}

// The text as a URL's query value: every byte but letters and digits percent-encoded.
std::string percentEncoded(const std::string& text) {
    std::string encoded;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) != 0 && byte < 0x80) {
            encoded += character;
        } else {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            encoded += '%';
            encoded += kHex[byte >> 4U];
            encoded += kHex[byte & 0xFU];
        }
    }
    return encoded;
}

// Owns the clipboard with the text through xclip, which serves it until the next copy.
void putOnClipboard(const std::string& text) {
    FILE* xclip = popen("xclip -selection clipboard", "w");
    if (xclip == nullptr || std::fputs(text.c_str(), xclip) < 0 || pclose(xclip) != 0) {
        throw std::runtime_error("xclip could not take the text");
    }
}

void measureLookups(WindowWatch& watch, Child& child, const Options& options) {
    requireFocus(watch, child, Clock::now() + seconds(options.timeoutS));
    for (int run = 0; run < options.lookups; ++run) {
        const std::string& text = options.texts[run % options.texts.size()];
        if (!options.focusKey.empty()) {
            watch.pressKey(options.focusKey);
        }
        watch.pressKey("ctrl+a");
        if (options.pasteTexts) {
            putOnClipboard(text);
            // The program learns of the new owner by an event of its own; pasting before that
            // would paste what it had cached.
            watch.pumpFor(milliseconds(150));
            watch.pressKey("ctrl+v");
        } else {
            watch.typeText(text);
        }
        watch.pumpFor(milliseconds(options.pauseMs));
        const auto [pressed, drawn] = pressAndWaitForResult(watch, options, {options.lookupKey});
        print("lookup_ms", millisecondsBetween(pressed, drawn));
        if (!options.servicePrefix.empty()) {
            print("service_ms", serviceMilliseconds(options.servicePrefix + percentEncoded(text)));
        }
    }
}

void measureMemory(Child& child, const Options& options) {
    std::vector<pid_t> processes = processTree(child.pid());
    if (options.alsoPid > 0) {
        processes.push_back(options.alsoPid);
    }
    Memory total;
    for (const pid_t process : processes) {
        const Memory memory = memoryOf(process);
        total.rssKiB += memory.rssKiB;
        total.pssKiB += memory.pssKiB;
    }
    print("all_processes", static_cast<double>(processes.size()));
    print("all_rss_kib", static_cast<double>(total.rssKiB));
    print("all_pss_kib", static_cast<double>(total.pssKiB));
}

void measureIdle(WindowWatch& watch, Child& child, const Options& options) {
    watch.pumpFor(milliseconds(options.idleSettleMs));
    const ThreadUses before = threadUses(processTree(child.pid()));
    const TimePoint start = Clock::now();
    watch.pumpFor(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.idleS)));
    const std::vector<pid_t> tree = processTree(child.pid());
    const ThreadUse use = useBetween(before, threadUses(tree));
    const double elapsedS = millisecondsBetween(start, Clock::now()) / 1000;
    const Memory memory = memoryOf(child.pid());
    print("processes", static_cast<double>(tree.size()));
    print("idle_cpu_ms", use.cpuMs);
    print("idle_cpu_ms_per_30s", use.cpuMs * 30 / elapsedS);
    print("wakeups_per_s", static_cast<double>(use.contextSwitches) / elapsedS);
    print("rss_kib", static_cast<double>(memory.rssKiB));
    print("pss_kib", static_cast<double>(memory.pssKiB));
}

void observe(const Options& options) {
    WindowWatch watch;
    const TimePoint exec = Clock::now();
    Child child(options.command);
    watch.follow(child.pid());
    watch.pumpUntil([&] { return watch.firstFrame() || !child.running(); },
                    exec + seconds(options.timeoutS));
    if (!watch.firstFrame()) {
        throw std::runtime_error(child.running() ? "no window was drawn in full"
                                                 : "the program ended without a window");
    }
    // A user pastes as soon as the window takes keys; the settling comes after.
    if (!options.pasteKey.empty()) {
        requireFocus(watch, child, exec + seconds(options.timeoutS));
        const auto [pressed, drawn] =
            pressAndWaitForResult(watch, options, {"ctrl+v", options.pasteKey});
        print("result_ms", millisecondsBetween(exec, drawn));
        print("first_lookup_ms", millisecondsBetween(pressed, drawn));
    }
    watch.pumpFor(milliseconds(options.settleMs));
    print("frame_ms", millisecondsBetween(exec, *watch.firstFrame()));
    print("windows", watch.mappedWindows());
    std::fflush(stdout);
    if (options.lookups > 0) {
        measureLookups(watch, child, options);
    }
    if (options.memory) {
        measureMemory(child, options);
    }
    if (options.idleS > 0) {
        measureIdle(watch, child, options);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        observe(parseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mirulex-bench-observer: %s\n", error.what());
        return 1;
    }
    return 0;
}
