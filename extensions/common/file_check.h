// One file's check for a file manager's properties: its hash through the engine, then what the
// checksum files beside it say, each away from the caller's main loop. Results reach the
// caller through its poster, on the caller's own thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "checkview.h"

class FileCheck {
public:
    using Poster = std::function<void(std::function<void()>)>;
    using Tone = CheckView::Tone;
    struct Result {
        bool failed = false;
        std::string value;    // the hash, lower-case hexadecimal digits
        std::string failure;  // why the file could not be hashed
        std::string verdict;  // what a checksum file beside it says, empty when none lists it
        Tone tone = Tone::Normal;
    };
    struct Callbacks {
        std::function<void(double)> progress;  // the fraction done, 0 to 1
        std::function<void(const Result&)> finished;
    };

    // Starts hashing `path` with `method` (an SW_METHOD_* number). Callbacks arrive through
    // `post` until this object is destroyed, which cancels the check.
    FileCheck(const std::string& path, int method, Poster post, Callbacks callbacks);
    ~FileCheck();
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
};
