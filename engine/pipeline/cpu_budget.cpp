/*
 * Works out a CPU count once and keeps it: the affinity mask gives the starting value, and the
 * tightest cgroup v2 quota between the process's own group and the root can only lower it. A file
 * that cannot be read yields empty text, which counts as no limit, so without cgroup v2 the
 * affinity count stands.
 */
#include "pipeline/cpu_budget.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace sumworks {

namespace {

int32_t CpusOfAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Can fail where the kernel's mask is larger than cpu_set_t; the thread library's count then
    // stands in.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return CPU_COUNT(&set);
    }
    return static_cast<int32_t>(std::thread::hardware_concurrency());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cgroup v2 folder of this process ("0::/user.slice/…"), or empty without cgroup v2.
std::string OwnCgroup() {
    std::istringstream lines(ReadAll("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("0::", 0) == 0) {
            return line.substr(3);
        }
    }
    return {};
}

// The tightest quota on the way from this process's cgroup up to the root.
int32_t CpusOfCgroup() {
    std::string group = OwnCgroup();
    if (group.empty()) {
        return 0;
    }
    int32_t tightest = 0;
    for (;;) {
        const int32_t cpus = CpusOfQuota(ReadAll("/sys/fs/cgroup" + group + "/cpu.max"));
        if (cpus > 0 && (tightest == 0 || cpus < tightest)) {
            tightest = cpus;
        }
        const size_t slash = group.find_last_of('/');
        if (slash == std::string::npos || group == "/") {
            break;
        }
        // "/a/b" becomes "/a", then "/", whose own cpu.max is still read before the loop ends.
        group = slash == 0 ? "/" : group.substr(0, slash);
    }
    return tightest;
}

}  // namespace

int32_t CpusOfQuota(std::string_view cpuMax) {
    const size_t blank = cpuMax.find(' ');
    if (blank == std::string_view::npos) {
        return 0;
    }
    const std::string_view quotaText = cpuMax.substr(0, blank);
    std::string_view periodText = cpuMax.substr(blank + 1);
    while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' ')) {
        periodText.remove_suffix(1);
    }
    int64_t quota = 0;
    int64_t period = 0;
    const auto parsed = [](std::string_view text, int64_t& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be one positive number, so trailing characters are refused and the
        // period is never a zero divisor.
        return error == std::errc() && end == text.data() + text.size() && value > 0;
    };
    if (!parsed(quotaText, quota) || !parsed(periodText, period)) {
        return 0;  // "max": no limit
    }
    // Rounds up: "150000 100000" gives (150000 + 99999) / 100000 = 2, and half a CPU still counts
    // as 1.
    return static_cast<int32_t>(std::min<int64_t>((quota + period - 1) / period, INT32_MAX));
}

int32_t CpuBudget() {
    static const int32_t budget = [] {
        // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
        int32_t cpus = std::max(1, CpusOfAffinity());
        const int32_t quota = CpusOfCgroup();
        if (quota > 0) {
            cpus = std::min(cpus, quota);
        }
        return cpus;
    }();
    return budget;
}

}  // namespace sumworks
