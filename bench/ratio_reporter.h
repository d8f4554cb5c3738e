// A console reporter that also keeps each benchmark's throughput, so that a run can end with
// a table of ratios between benchmarks measured in that same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Bytes per second of the named benchmark, or 0 when it did not run.
    double Throughput(const std::string& name) const;
    // Items per second of the named benchmark, or 0.
    double ItemRate(const std::string& name) const;
    // Bytes per second of every benchmark that counted bytes, by name.
    const std::map<std::string, double>& Throughputs() const { return throughput_; }

private:
    std::map<std::string, double> throughput_;
    std::map<std::string, double> itemRates_;
};

// Prints "label  ours GB/s  theirs GB/s  ratio" when both ran.
void PrintRatio(const RatioReporter& reporter, const std::string& label, const std::string& ours,
                const std::string& theirs);
