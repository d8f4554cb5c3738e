// Drives the engine for a list of files and hands back their results in the order given.
//
// Every engine call is made on the thread that calls Run. Files up to runNowLimit bytes are
// hashed in run-now mode, one after another, so that the engine's pacing of queued runs does
// not set the pace of many small files. Larger files are queued (the engine runs two at once)
// with a progress callback, which lets the progress line follow them and Ctrl+C cancel them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cli {

class ProgressLine;

struct HashRequest {
    std::string path;
    int32_t method = 0;  // SW_METHOD_*
};

struct HashOutcome {
    enum class Kind { Hashed, OpenFailed, ReadFailed };
    Kind kind = Kind::Hashed;
    std::string text;  // the result text when Hashed, else the reason
    int error = 0;     // errno of an input that could not be opened, when known
};

struct RunnerSettings {
    uint64_t runNowLimit = uint64_t{64} << 20;
    // A last large file with nothing else going runs in run-now mode too, being faster; then
    // Ctrl+C ends the process instead of cancelling. Off when a progress line is wanted.
    bool lastLargeFileRunsNow = true;
    ProgressLine* progress = nullptr;  // not owned; null shows no progress
};

class HashRunner {
public:
    using Deliver = std::function<void(std::size_t index, const HashOutcome& outcome)>;

    explicit HashRunner(RunnerSettings settings) : settings_(settings) {}

    // Hashes `requests`, calling `deliver` for each in their order. Returns false when Ctrl+C
    // stopped it: queued runs are cancelled and the files not yet delivered are left out.
    bool Run(const std::vector<HashRequest>& requests, const Deliver& deliver);

private:
    RunnerSettings settings_;
};

// Why the engine could not open `path`: strerror's words and errno, found by opening it here.
HashOutcome OpenFailure(const std::string& path);

}  // namespace cli
