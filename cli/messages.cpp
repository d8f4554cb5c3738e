#include "messages.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "progress_line.h"
#include "shell_quote.h"

namespace cli {

namespace {

int outputError = 0;  // errno of the first failed write to standard output, or -1 if unknown
bool outputFailed = false;
bool outputClosed = false;

bool NoteOutputFailure() {
    if (!outputFailed) {
        outputFailed = true;
        outputError = errno != 0 ? errno : -1;
    }
    return false;
}

}  // namespace

std::string QuoteName(std::string_view name) {
    return checksums::ShellQuoted(name);
}

void Complain(std::string_view message) {
    if (!outputClosed && std::fflush(stdout) != 0) {
        NoteOutputFailure();
    }
    // In one write, so that messages of processes sharing the terminal do not interleave, and
    // without copying a message that holds a long name.
    std::string_view parts[] = {kProgram, ": ", message, "\n"};
    iovec pieces[std::size(parts)];
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        pieces[i] = iovec{const_cast<char*>(parts[i].data()), parts[i].size()};
    }
    std::size_t first = 0;
    while (first < std::size(pieces)) {
        const ssize_t put =
            writev(STDERR_FILENO, pieces + first, static_cast<int>(std::size(pieces) - first));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // A piece written in part is taken up where it stopped.
        auto left = static_cast<std::size_t>(put);
        while (first < std::size(pieces) && left >= pieces[first].iov_len) {
            left -= pieces[first].iov_len;
            ++first;
        }
        if (first < std::size(pieces)) {
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
}

void ComplainAbout(std::string_view name, std::string_view message) {
    std::string line;
    line.reserve(name.size() + message.size() + 16);
    checksums::AppendShellQuoted(line, name);
    line += ": ";
    line += message;
    Complain(line);
}

bool WriteText(std::string_view text) {
    if (outputFailed || outputClosed) {
        return false;
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::ferror(stdout)) {
        return NoteOutputFailure();
    }
    return true;
}

bool WriteLine(std::string_view line, char end) {
    return WriteText(line) && WriteText(std::string_view(&end, 1));
}

bool StandardOutputFailed() {
    return outputFailed || std::ferror(stdout) != 0;
}

bool CloseStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        NoteOutputFailure();
    }
    // Closing reports what a descriptor that buffers (NFS, FUSE) could only say at the end.
    if (std::fclose(stdout) != 0 && !outputFailed) {
        NoteOutputFailure();
    }
    outputClosed = true;
    if (!outputFailed) {
        return true;
    }
    std::string message = "write error";
    if (outputError > 0) {
        message += ": ";
        message += std::strerror(outputError);
    }
    Complain(message);
    return false;
}

std::unique_ptr<ProgressLine> TerminalProgress(bool wanted) {
    if (!wanted || isatty(STDERR_FILENO) == 0) {
        return nullptr;
    }
    return std::make_unique<ProgressLine>(stderr);
}

}  // namespace cli
