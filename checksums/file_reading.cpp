#include "file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace checksums {

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::string_view BaseNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

int OpenRegularInFolder(int folderFd, const std::string& name) {
    // Looked at first so that a device is never opened; the open file is checked again.
    struct stat info {};
    if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
        return -1;
    }
    // O_NOFOLLOW: a link put in place meanwhile is not followed either; O_NONBLOCK: a FIFO put
    // there meanwhile never stalls the caller before its type is seen.
    const int fd =
        openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

ReadEnd ReadToEnd(int fd, std::size_t maxBytes, std::string& text, int& error) {
    std::array<char, 64 * 1024> block;
    for (;;) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return ReadEnd::Failed;
        }
        if (got == 0) {
            return ReadEnd::Whole;
        }
        if (text.size() > maxBytes || static_cast<std::size_t>(got) > maxBytes - text.size()) {
            return ReadEnd::TooLarge;
        }
        text.append(block.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace checksums
