// Standard input as a file the engine can open, and the three standard descriptors kept in
// their places.
#pragma once

#include <string>

namespace cli {

// Fills each closed standard descriptor with one that fails every use with EBADF (/dev/null
// opened for the other direction), so that no file opened later takes its number: a closed
// standard input then reads as "Bad file descriptor" instead of as some other file.
void GuardStandardDescriptors();

// Standard input as a path: a regular file or block device is opened again by name; a pipe or
// terminal is first copied to an unnamed temporary file.
class StandardInput {
public:
    StandardInput() = default;
    ~StandardInput();
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // The path, or empty with `error` set to the reason.
    std::string Path(std::string& error);

private:
    bool Spool(std::string& error);

    int spool_ = -1;
    std::string failure_;  // why spooling failed, for every later "-"
};

}  // namespace cli
