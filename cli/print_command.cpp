#include "print_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checksum_writer.h"
#include "command_line.h"
#include "hash_runner.h"
#include "input_spool.h"
#include "messages.h"
#include "progress_line.h"
#include "standard_input.h"
#include "tree_walk.h"

namespace cli {

namespace {

// One line of output for a hashed file, as the coreutils tools print it with the same options.
std::string SumLine(const Options& options, const checksums::MethodInfo& method,
                    const std::string& hash, const std::string& name) {
    if (options.tag) {
        return checksums::BsdLine(method, hash, name, !options.zero);
    }
    return checksums::GnuLine(hash, name, {options.binary, !options.zero});
}

// Why a walked entry is not hashed, for its message on standard error.
std::string NotHashedBecause(const checksums::WalkEntry& entry) {
    switch (entry.kind) {
        case checksums::WalkEntryKind::Link:
            return "symbolic link not followed";
        case checksums::WalkEntryKind::Fifo:
            return "FIFO skipped";
        case checksums::WalkEntryKind::Socket:
            return "socket skipped";
        case checksums::WalkEntryKind::CharacterDevice:
            return "character device skipped";
        case checksums::WalkEntryKind::BlockDevice:
            return "block device skipped";
        case checksums::WalkEntryKind::Loop:
            return "file system loop detected, not entered";
        case checksums::WalkEntryKind::Unreadable:
        case checksums::WalkEntryKind::File:
            break;
    }
    return std::strerror(entry.error);
}

// A name taken from the arguments and not yet reported: hashed, or only named with the reason.
struct Item {
    std::string name;
    std::string notHashed;              // the reason, for an entry that is passed through
    std::unique_ptr<InputSpool> spool;  // what a pipe or device gave, until it is printed
};

// Whether `path` is a FIFO, pipe or device other than a block device: the engine cannot open
// it, and the tools hash what it gives.
bool IsStream(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

// Reads the stream at `path` (or nothing, when empty) into a spool; null with `error` set when
// it cannot be opened or read.
std::unique_ptr<InputSpool> SpoolStream(const std::string& path, std::string& error) {
    auto spool = std::make_unique<InputSpool>();
    if (path.empty()) {
        return spool->Fill(-1, error) ? std::move(spool) : nullptr;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    const bool filled = spool->Fill(fd, error);
    close(fd);
    return filled ? std::move(spool) : nullptr;
}

}  // namespace

int PrintSums(const Options& options) {
    const checksums::MethodInfo& method =
        options.method != nullptr ? *options.method : DefaultMethod();
    std::vector<std::string> arguments = options.files;
    if (arguments.empty()) {
        arguments.emplace_back("-");
    }
    // Standard input is read, if need be, before any run starts: Ctrl+C may end that at once.
    StandardInput standardInput;
    std::string stdinPath;
    std::string stdinError;
    for (const std::string& argument : arguments) {
        if (argument == "-") {
            stdinPath = standardInput.Path(stdinError);
            break;
        }
    }

    // Requests are made as the runner asks for them, so that the first folder's files are
    // hashed and printed while the rest of the tree is still to be walked.
    std::deque<Item> items;
    std::size_t nextArgument = 0;
    std::optional<checksums::TreeWalk> walk;
    const auto hash = [&](HashRequest& request, std::string name, const std::string& path) {
        request = HashRequest{path, method.engineNumber, false};
        items.push_back(Item{std::move(name), {}, nullptr});
    };
    const auto passOver = [&](HashRequest& request, std::string name, std::string reason) {
        request = HashRequest{{}, 0, true};
        items.push_back(Item{std::move(name), std::move(reason), nullptr});
    };
    // The stream at `path` (empty: nothing) is spooled and the spool hashed under `name`.
    const auto hashStream = [&](HashRequest& request, std::string name, const std::string& path) {
        std::string error;
        std::unique_ptr<InputSpool> spool = SpoolStream(path, error);
        if (!spool) {
            passOver(request, std::move(name), std::move(error));
            return;
        }
        hash(request, std::move(name), spool->Path());
        items.back().spool = std::move(spool);
    };
    bool standardInputRead = false;
    const HashRunner::Source source = [&](HashRequest& request) {
        for (;;) {
            checksums::WalkEntry entry;
            if (walk && walk->Next(entry)) {
                if (entry.kind == checksums::WalkEntryKind::File) {
                    hash(request, entry.path, entry.path);
                } else {
                    std::string reason = NotHashedBecause(entry);
                    passOver(request, std::move(entry.path), std::move(reason));
                }
                return true;
            }
            walk.reset();
            if (nextArgument == arguments.size()) {
                return false;
            }
            const std::string& argument = arguments[nextArgument++];
            if (argument == "-") {
                // Standard input is read to its end once: a later "-" finds nothing left.
                if (std::exchange(standardInputRead, true)) {
                    hashStream(request, argument, std::string());
                } else if (stdinPath.empty()) {
                    passOver(request, argument, stdinError);
                } else {
                    hash(request, argument, stdinPath);
                }
                return true;
            }
            if (!options.recursive) {
                if (IsStream(argument)) {
                    hashStream(request, argument, argument);
                } else {
                    hash(request, argument, argument);
                }
                return true;
            }
            walk.emplace(std::vector<std::string>{argument});
        }
    };

    int status = kAllGood;
    const char lineEnd = options.zero ? '\0' : '\n';
    const std::unique_ptr<ProgressLine> progress = TerminalProgress(!options.status);
    HashRunner runner(RunnerSettingsFor(progress.get()));
    const auto deliver = [&](std::size_t, const HashOutcome& outcome) {
        const Item item = std::move(items.front());
        items.pop_front();
        if (outcome.kind == HashOutcome::Kind::Hashed) {
            if (!WriteLine(SumLine(options, method, outcome.text, item.name), lineEnd)) {
                runner.Stop();
            }
            return;
        }
        const std::string& reason =
            outcome.kind == HashOutcome::Kind::NotHashed ? item.notHashed : outcome.text;
        ComplainAbout(item.name, reason);
        status = kSomeFailed;
    };
    const HashRunner::End end = runner.Run(source, deliver);
    if (StandardOutputFailed()) {
        return kSomeFailed;
    }
    return end == HashRunner::End::Finished ? status : kInterrupted;
}

}  // namespace cli
