/*
 * Copies a descriptor's remaining bytes, up to 64 KiB at a time, into a nameless temporary file,
 * whose /proc/self/fd path stays good until the destructor closes it.
 */
#include "input_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interrupt.h"

namespace cli {

InputSpool::~InputSpool() {
    if (spool_ >= 0) {
        close(spool_);
    }
}

bool InputSpool::Fill(int fd, std::string& error) {
    const char* folder = std::getenv("TMPDIR");
    // O_TMPFILE makes no directory entry, so nothing is left to delete once the descriptor is
    // closed; an unset or empty TMPDIR means /tmp.
    spool_ = open(folder != nullptr && *folder != '\0' ? folder : "/tmp",
                  O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spool_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (fd < 0) {
        return true;
    }
    // A writer may keep a pipe open without writing: Ctrl+C must still end the program, and
    // the lines written so far are whole.
    const UncancellableSection uncancellable;
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t got = read(fd, block.data(), block.size());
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
        // One write may take less than it was given: if 4096 of 65536 bytes go out, the next turn
        // starts at offset 4096 with 61440 left.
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

// Opening this path starts a fresh read position at offset 0, so Fill need not rewind.
std::string InputSpool::Path() const {
    return "/proc/self/fd/" + std::to_string(spool_);
}

}  // namespace cli
