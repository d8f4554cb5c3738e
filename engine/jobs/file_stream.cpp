#include "jobs/file_stream.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace sumworks {

int32_t InputReasonOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return SW_INPUT_NOT_FOUND;
        case EACCES:
        case EPERM:
            return SW_INPUT_NO_PERMISSION;
        case EISDIR:
            return SW_INPUT_FOLDER;
        case ENXIO:  // a socket, or a device with nothing behind it
        case ENODEV:
            return SW_INPUT_NOT_A_FILE;
        default:
            return SW_INPUT_READ_ERROR;
    }
}

FileStream::~FileStream() {
    close();
}

OpenOutcome FileStream::open(const char* path) {
    if (openFlag_) {
        close();
    }
    // O_NONBLOCK keeps a FIFO named by the path from blocking the open; it is refused below. On
    // the regular files and block devices that are kept the flag changes nothing, so it stays.
    int handle;
    do {
        handle = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        const int error = errno;
        return {InputReasonOfErrno(error), error};
    }
    struct stat status {};
    if (fstat(handle, &status) != 0) {
        const int error = errno;
        ::close(handle);
        return {SW_INPUT_READ_ERROR, error};
    }
    if (!(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
        ::close(handle);
        return S_ISDIR(status.st_mode) ? OpenOutcome{SW_INPUT_FOLDER, EISDIR}
                                       : OpenOutcome{SW_INPUT_NOT_A_FILE, 0};
    }
    handle_ = handle;
    TakeSize(status);
    openFlag_ = true;
    position_ = 0;
    unreadSinceOpen_ = true;
    return {};
}

int32_t FileStream::read(uint8_t* destination, uint32_t count) {
    if (!openFlag_) {
        return -1;
    }
    count = std::min<uint32_t>(count, std::numeric_limits<int32_t>::max());
    ssize_t got;
    do {
        got = ::read(handle_, destination, count);
    } while (got < 0 && errno == EINTR);
    unreadSinceOpen_ = false;
    if (got < 0) {
        return -1;
    }
    position_ += static_cast<uint64_t>(got);
    return static_cast<int32_t>(got);
}

void FileStream::close() {
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
    openFlag_ = false;
    unreadSinceOpen_ = false;
}

void FileStream::ResetClosed() {
    close();
    totalSize_ = 0;
    position_ = 0;
}

bool FileStream::rewind() {
    if (!openFlag_) {
        return false;
    }
    // Just opened and never read: at the start already, with the size of the open's own look.
    if (unreadSinceOpen_) {
        return true;
    }
    if (lseek(handle_, 0, SEEK_SET) != 0) {
        return false;
    }
    position_ = 0;
    RefreshSize();
    return true;
}

void FileStream::RefreshSize() {
    struct stat status {};
    if (handle_ >= 0 && fstat(handle_, &status) == 0) {
        TakeSize(status);
    }
}

void FileStream::TakeSize(const struct stat& status) {
    if (S_ISBLK(status.st_mode)) {
        uint64_t bytes = 0;
        if (ioctl(handle_, BLKGETSIZE64, &bytes) == 0) {
            totalSize_ = bytes;
        }
        return;
    }
    totalSize_ = static_cast<uint64_t>(status.st_size);
}

}  // namespace sumworks
