/*
 * Opens the path once more, without reading from it, and derives the reason from the open's errno
 * or from the file's type.
 */
#include "readfailure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

ReadFailure ReadFailures::fromErrno(int error) {
    return checksums::ReadFailureOfErrno(error);
}

ReadFailure ReadFailures::diagnose(const QByteArray& nativePath) {
    // open() would stop at an embedded NUL and so look at a different, shorter path.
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
    // The open worked on a regular file or block device, or fstat() failed.
    return ReadFailure::ReadError;
}
