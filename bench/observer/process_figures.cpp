/*
 * Turns text files under /proc into figures about processes, their threads and their memory. The
 * ids that processTree collects are what threadUses takes, and two of its readings go to
 * useBetween, which makes the use of one interval out of running totals. Nothing is kept between
 * calls. A file that cannot be opened gives zeros instead of an error.
 */
#include "observer/process_figures.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mirulex::bench {
namespace {

namespace fs = std::filesystem;

// The number after "name" in a "name: value" or "name : value" line of a /proc file.
double fieldOf(const fs::path& file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(name)) {
            const auto colon = line.find(':', name.size());
            // Only spaces may stand between the name and the colon, so "Pss" takes the line "Pss:"
            // and passes over "Pss_Anon:".
            if (colon != std::string::npos && line.find_first_not_of(' ', name.size()) == colon) {
                // stod skips the blanks in front and stops at the unit: "   1234 kB" gives 1234.
                return std::stod(line.substr(colon + 1));
            }
        }
    }
    return 0;
}

// The parent from /proc/PID/stat; the command name in parentheses may hold spaces.
pid_t parentOf(const fs::path& processFolder) {
    std::ifstream in(processFolder / "stat");
    std::string stat;
    std::getline(in, stat);
    // The last parenthesis ends the name even when the name holds one: in "7 (a) b) S 1" the rest
    // read below is "S 1", so the parent is 1.
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return 0;
    }
    std::istringstream rest(stat.substr(nameEnd + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

}  // namespace

std::vector<pid_t> processTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            children.emplace(parentOf(entry.path()), std::stoi(name));
        }
    }
    std::vector<pid_t> tree{root};
    // The vector grows while it is walked, so an index is used: push_back may move the elements
    // and would invalidate an iterator.
    for (std::size_t next = 0; next < tree.size(); ++next) {
        const auto [first, last] = children.equal_range(tree[next]);
        for (auto child = first; child != last; ++child) {
            tree.push_back(child->second);
        }
    }
    return tree;
}

ThreadUses threadUses(const std::vector<pid_t>& processes) {
    ThreadUses uses;
    for (const pid_t process : processes) {
        std::error_code error;
        const fs::path tasks = fs::path("/proc") / std::to_string(process) / "task";
        for (const auto& task : fs::directory_iterator(tasks, error)) {
            ThreadUse& use = uses[std::stoi(task.path().filename())];
            use.cpuMs = fieldOf(task.path() / "sched", "se.sum_exec_runtime");
            use.contextSwitches = static_cast<long long>(
                fieldOf(task.path() / "status", "voluntary_ctxt_switches") +
                fieldOf(task.path() / "status", "nonvoluntary_ctxt_switches"));
        }
    }
    return uses;
}

// With {7: 10 ms} before and {7: 12.5 ms, 9: 1 ms} after, the total is 2.5 + 1 = 3.5 ms.
ThreadUse useBetween(const ThreadUses& before, const ThreadUses& after) {
    ThreadUse total;
    for (const auto& [thread, use] : after) {
        const auto earlier = before.find(thread);
        const ThreadUse start = earlier == before.end() ? ThreadUse{} : earlier->second;
        total.cpuMs += use.cpuMs - start.cpuMs;
        total.contextSwitches += use.contextSwitches - start.contextSwitches;
    }
    return total;
}

Memory memoryOf(pid_t pid) {
    const fs::path rollup = fs::path("/proc") / std::to_string(pid) / "smaps_rollup";
    return {.rssKiB = static_cast<long long>(fieldOf(rollup, "Rss")),
            .pssKiB = static_cast<long long>(fieldOf(rollup, "Pss"))};
}

}  // namespace mirulex::bench
