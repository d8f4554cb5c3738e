#include "standard_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "digest/digest.h"
#include "interrupt.h"

namespace cli {

namespace {

// All the memory a stream takes, whatever its length.
constexpr std::size_t kReadSize = std::size_t{128} << 10;

}  // namespace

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

std::string StandardInputPath() {
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
        return "/proc/self/fd/0";
    }
    return std::string();
}

HashOutcome HashStream(int fd, int32_t method) {
    // The engine opens files by path only and refuses a pipe, so a stream is hashed here with
    // the engine's own digest classes, which give the same text as its runs.
    const std::unique_ptr<sumworks::Digest> digest = sumworks::CreateDigest(method);
    if (!digest) {
        return HashOutcome{HashOutcome::Kind::ReadFailed, "no such method", 0};
    }
    digest->Init();
    // Nothing is printed or running yet, so Ctrl+C may simply end the program here.
    const UncancellableSection uncancellable;
    std::vector<uint8_t> block(kReadSize);
    for (;;) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got == 0) {
            return HashOutcome{HashOutcome::Kind::Hashed, digest->GetText(), 0};
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return HashOutcome{HashOutcome::Kind::ReadFailed, std::strerror(errno), 0};
        }
        digest->Update(block.data(), static_cast<uint32_t>(got));
    }
}

}  // namespace cli
