/*
 * Keeps descriptors 0 to 2 occupied and turns standard input into a path that can be opened.
 * GuardStandardDescriptors has to run before other files are opened, or one of them may already
 * have taken a free standard number. StandardInput::Path returns a /proc/self/fd path, calling
 * Spool first when the input is neither a regular file nor a block device; the spool lives as long
 * as the object.
 */
#include "standard_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interrupt.h"

namespace cli {

void GuardStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // Only EBADF means closed; descriptors that are open, or fail otherwise, are left alone.
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // open() takes the lowest free number, which is `fd`: the ones below are filled.
        const int filler = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        if (filler >= 0 && filler != fd) {
            close(filler);
        }
    }
}

// The spool file has no name, so it disappears with its last descriptor. Paths from Path() must be
// opened before this.
StandardInput::~StandardInput() {
    if (spool_ >= 0) {
        close(spool_);
    }
}

std::string StandardInput::Path(std::string& error) {
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
        return "/proc/self/fd/0";
    }
    // Spools at most once, since input from a pipe cannot be read again: success leaves spool_
    // set, failure leaves failure_ set. A partly filled spool is closed, so that later calls
    // report the failure too.
    if (spool_ < 0 && failure_.empty() && !Spool(failure_)) {
        if (spool_ >= 0) {
            close(spool_);
            spool_ = -1;
        }
    }
    if (spool_ < 0) {
        error = failure_;
        return std::string();
    }
    return "/proc/self/fd/" + std::to_string(spool_);
}

bool StandardInput::Spool(std::string& error) {
    // Nothing is printed or running yet, so Ctrl+C may simply end the program here.
    const UncancellableSection uncancellable;
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. O_TMPFILE takes a folder and creates a nameless file in it,
    // so nothing needs deleting.
    spool_ = open(folder != nullptr && *folder != '\0' ? folder : "/tmp",
                  O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spool_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, block.data(), block.size());
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            return false;
        }
        // write() may take less than asked: if 40,000 of 65,536 bytes go out, the next turn sends
        // the other 25,536.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                write(spool_, block.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = std::strerror(errno);
                return false;
            }
            written += put;
        }
    }
}

}  // namespace cli
