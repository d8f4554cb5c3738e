#include "jobs/file_stream.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace sumworks {

namespace {

constexpr size_t kInitialPathRoom = 64;

// Creation flags of the mode word; OpenAlways wins over OpenExisting over OpenCreateAlways.
bool CreationFlags(uint32_t mode, int* flags) {
    if (mode & OpenAlways) {
        *flags = O_CREAT;
    } else if (mode & OpenExisting) {
        *flags = 0;
    } else if (mode & OpenCreateAlways) {
        *flags = O_CREAT | O_TRUNC;
    } else {
        return false;
    }
    return true;
}

}  // namespace

FileStream::FileStream() : path_(kInitialPathRoom, '\0') {}

FileStream::~FileStream() {
    close();
}

bool FileStream::open(const char* path, uint32_t mode) {
    if (openFlag_) {
        close();
    }
    canRead_ = (mode & OpenRead) != 0;
    canWrite_ = (mode & OpenWrite) != 0;
    int flags = 0;
    if (!CreationFlags(mode, &flags)) {
        return false;
    }
    if (canRead_ && canWrite_) {
        flags |= O_RDWR;
    } else if (canWrite_) {
        flags |= O_WRONLY;
    } else if (canRead_) {
        flags |= O_RDONLY;
    } else {
        flags = O_PATH;  // neither access: the file is only named, as for a size query
    }
    // O_NONBLOCK keeps a FIFO named by the path from blocking the open; it is refused below. On
    // the regular files and block devices that are kept the flag changes nothing, so it stays.
    int handle;
    do {
        handle = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        return false;
    }
    struct stat status {};
    if (fstat(handle, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
        ::close(handle);
        return false;
    }
    handle_ = handle;
    TakeSize(status);
    openFlag_ = true;
    StorePath(path);
    position_ = 0;
    unreadSinceOpen_ = true;
    return true;
}

void FileStream::StorePath(const char* path) {
    const size_t length = std::strlen(path);
    size_t room = path_.size();
    while (room <= length) {
        room *= 2;
    }
    if (room != path_.size()) {
        path_.assign(room, '\0');
    }
    std::memcpy(path_.data(), path, length + 1);
}

int32_t FileStream::read(uint8_t* destination, uint32_t count) {
    if (!openFlag_ || !canRead_) {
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

int32_t FileStream::write(const uint8_t* source, uint32_t count) {
    if (!openFlag_ || !canWrite_) {
        return -1;
    }
    count = std::min<uint32_t>(count, std::numeric_limits<int32_t>::max());
    unreadSinceOpen_ = false;
    ssize_t put;
    do {
        put = ::write(handle_, source, count);
    } while (put < 0 && errno == EINTR);
    return put < 0 ? -1 : static_cast<int32_t>(put);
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
    canRead_ = false;
    canWrite_ = false;
    totalSize_ = 0;
    position_ = 0;
}

bool FileStream::rewind() {
    if (!openFlag_ || !canRead_) {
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
    refreshSize();
    return true;
}

void FileStream::refreshSize() {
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
