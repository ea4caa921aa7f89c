#pragma once

#include <sys/types.h>

#include <map>
#include <vector>

namespace mirulex::bench {

// A process and all its descendants, the process first.
[[nodiscard]] std::vector<pid_t> processTree(pid_t root);

// What every thread of some processes has used so far, by thread id: time on a CPU (the
// scheduler's own sum, /proc/PID/task/TID/sched) and context switches, voluntary and not
// (/proc/PID/task/TID/status), each of which is a wakeup.
struct ThreadUse {
    double cpuMs = 0;
    long long contextSwitches = 0;
};
using ThreadUses = std::map<pid_t, ThreadUse>;
[[nodiscard]] ThreadUses threadUses(const std::vector<pid_t>& processes);

// The use between two readings; a thread that started in between counts from zero, one that
// ended in between is missing from the later reading and drops out.
[[nodiscard]] ThreadUse useBetween(const ThreadUses& before, const ThreadUses& after);

struct Memory {
    long long rssKiB = 0;
    long long pssKiB = 0;
};
// From /proc/PID/smaps_rollup.
[[nodiscard]] Memory memoryOf(pid_t pid);

}  // namespace mirulex::bench
