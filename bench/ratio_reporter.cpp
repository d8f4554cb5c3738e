/*
 * Keeps the rates of each run as Google Benchmark reports it, so the lookups by full run name find
 * something only after the benchmarks have run.
 */
#include "ratio_reporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Means, medians and other aggregates of repeated runs are not measurements of their own.
        if (!run.aggregate_name.empty()) {
            continue;
        }
        if (auto it = run.counters.find("bytes_per_second"); it != run.counters.end()) {
            // Repetitions of one benchmark share a name, so the last one's rate stays.
            throughput_[run.benchmark_name()] = it->second;
        }
        if (auto it = run.counters.find("items_per_second"); it != run.counters.end()) {
            itemRates_[run.benchmark_name()] = it->second;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Throughput(const std::string& name) const {
    auto it = throughput_.find(name);
    return it == throughput_.end() ? 0.0 : it->second;
}

double RatioReporter::ItemRate(const std::string& name) const {
    auto it = itemRates_.find(name);
    return it == itemRates_.end() ? 0.0 : it->second;
}

void PrintRatio(const RatioReporter& reporter, const std::string& label, const std::string& ours,
                const std::string& theirs) {
    const double a = reporter.Throughput(ours);
    const double b = reporter.Throughput(theirs);
    // A missing rate reads as 0, so this also keeps the division defined; 3e9 against 2e9 prints
    // 1.50x.
    if (a > 0 && b > 0) {
        std::printf("%-34s %9.2f GB/s %9.2f GB/s %7.2fx\n", label.c_str(), a / 1e9, b / 1e9, a / b);
    }
}
