#include "readfailure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "sumworks.h"

ReadFailure ReadFailures::fromErrno(int error) {
    return checksums::ReadFailureOfErrno(error);
}

ReadFailure ReadFailures::fromEngine(int32_t code) {
    switch (code) {
        case SW_INPUT_NOT_FOUND:
            return ReadFailure::NotFound;
        case SW_INPUT_FOLDER:
            return ReadFailure::Folder;
        case SW_INPUT_NO_PERMISSION:
            return ReadFailure::NoPermission;
        case SW_INPUT_NOT_A_FILE:
            return ReadFailure::NotAFile;
        default:
            return ReadFailure::ReadError;
    }
}

ReadFailure ReadFailures::diagnose(const QByteArray& nativePath) {
    if (nativePath.isEmpty() || nativePath.contains('\0')) {
        return ReadFailure::NotFound;
    }
    // Non-blocking, so that opening a named pipe without a writer returns at once.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return fromErrno(errno);
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (known && S_ISDIR(info.st_mode)) {
        return ReadFailure::Folder;
    }
    if (known && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        return ReadFailure::NotAFile;
    }
    return ReadFailure::ReadError;
}
