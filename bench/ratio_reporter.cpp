#include "ratio_reporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        auto it = run.counters.find("bytes_per_second");
        if (it != run.counters.end() && run.aggregate_name.empty()) {
            throughput_[run.benchmark_name()] = it->second;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Throughput(const std::string& name) const {
    auto it = throughput_.find(name);
    return it == throughput_.end() ? 0.0 : it->second;
}

void PrintRatio(const RatioReporter& reporter, const std::string& label, const std::string& ours,
                const std::string& theirs) {
    const double a = reporter.Throughput(ours);
    const double b = reporter.Throughput(theirs);
    if (a > 0 && b > 0) {
        std::printf("%-34s %9.2f GB/s %9.2f GB/s %7.2fx\n", label.c_str(), a / 1e9, b / 1e9, a / b);
    }
}
