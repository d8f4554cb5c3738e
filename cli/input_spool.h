// What a pipe, FIFO or device gives, copied to an unnamed temporary file: the engine opens
// regular files only, and such an input can be read only once.
#pragma once

#include <string>

namespace cli {

class InputSpool {
public:
    InputSpool() = default;
    ~InputSpool();
    InputSpool(const InputSpool&) = delete;
    InputSpool& operator=(const InputSpool&) = delete;

    // Copies what is left to read of `fd` (which stays the caller's) to the end of its input;
    // with -1, the spool stays empty. False, with `error` set to the reason, when the temporary
    // file cannot be made or written or `fd` cannot be read.
    bool Fill(int fd, std::string& error);
    // The spool as a path the engine can open; valid while this object lives.
    std::string Path() const;

private:
    int spool_ = -1;
};

}  // namespace cli
