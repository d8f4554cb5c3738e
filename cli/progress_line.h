// The progress line on a terminal: percent, bytes done, speed, time left and the file's name,
// redrawn in place on standard error and erased before anything else is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace cli {

struct ProgressSnapshot {
    uint64_t total = 0;
    uint64_t done = 0;
    double seconds = 0;          // since the runs began
    std::string name;            // of the file that began first
    std::size_t otherFiles = 0;  // further files in progress
};

class ProgressLine {
public:
    explicit ProgressLine(std::FILE* terminal) : terminal_(terminal) {}
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(const ProgressSnapshot& snapshot);
    void Clear();

    // The line for `snapshot`, narrower than `columns` terminal columns (the name is shortened).
    static std::string Format(const ProgressSnapshot& snapshot, int columns);

private:
    int Columns() const;

    std::FILE* terminal_;
    bool shown_ = false;
};

}  // namespace cli
