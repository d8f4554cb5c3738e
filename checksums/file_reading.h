// Reading small files that sit beside a download without trusting their names: the rules that
// checksum files and their signature files are opened by, and a read bounded in size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace checksums {

// Owns a file descriptor for one scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int get() const { return fd_; }

private:
    int fd_;
};

// The last part of a path.
std::string_view BaseNameOf(std::string_view path);

// The folder part of `path` without its last slash: "." for a bare name, "/" for one in the
// root.
std::string FolderOf(const std::string& path);

// Opens `name` in the folder open on `folderFd` for reading, only when it is a regular file:
// a symbolic link is never followed (it could lead out of the folder), and a FIFO, device,
// socket or folder is never opened for reading (a FIFO could stall the caller, opening some
// devices has effects). The type is checked again on the open file. -1 when not opened.
int OpenRegularInFolder(int folderFd, const std::string& name);

enum class ReadEnd {
    Whole,     // read to its end
    TooLarge,  // holds more than the limit: reading stopped there
    Failed,    // a read failed; errno in `error`
};

// Reads what `fd` holds to its end, appending it to `text`, up to `maxBytes` in all.
ReadEnd ReadToEnd(int fd, std::size_t maxBytes, std::string& text, int& error);

}  // namespace checksums
