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
#include "file_reading.h"
#include "hash_runner.h"
#include "messages.h"
#include "progress_line.h"
#include "standard_input.h"
#include "tree_walk.h"

namespace cli {

namespace {

// One line of output for a hashed file, as the coreutils tools print it with the same options;
// a method whose tool writes tagged lines only (xxhsum -H3) is always tagged.
std::string SumLine(const Options& options, const checksums::MethodInfo& method,
                    const std::string& hash, const std::string& name) {
    if (options.tag || checksums::DefaultListForm(method) == checksums::ListForm::Bsd) {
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

// A name taken from the arguments and not yet reported: hashed, or only named in its place.
struct Item {
    std::string name;
    std::optional<HashOutcome> known;  // the outcome of an entry passed through, found earlier
};

// Whether `path` is a FIFO, pipe or device other than a block device: the engine cannot open
// it, and the tools hash what it gives.
bool IsStream(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

// Hashes the stream at `path` as it arrives, as it is read once.
HashOutcome HashNamedStream(const std::string& path, int32_t method) {
    const checksums::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        return HashOutcome{HashOutcome::Kind::OpenFailed, std::strerror(error), error};
    }
    return HashStream(fd.get(), method);
}

}  // namespace

int PrintSums(const Options& options) {
    const checksums::MethodInfo& method =
        options.method != nullptr ? *options.method : DefaultMethod();
    std::vector<std::string> arguments = options.files;
    if (arguments.empty()) {
        arguments.emplace_back("-");
    }
    // A stream on standard input is read and hashed before any run starts, once for each "-"
    // in turn as the coreutils tools read it: Ctrl+C may end that at once.
    const std::string stdinPath = StandardInputPath();
    std::deque<HashOutcome> stdinOutcomes;
    if (stdinPath.empty()) {
        for (const std::string& argument : arguments) {
            if (argument == "-") {
                stdinOutcomes.push_back(HashStream(STDIN_FILENO, method.engineNumber));
            }
        }
    }

    // Requests are made as the runner asks for them, so that the first folder's files are
    // hashed and printed while the rest of the tree is still to be walked.
    std::deque<Item> items;
    std::size_t nextArgument = 0;
    std::optional<checksums::TreeWalk> walk;
    const auto hash = [&](HashRequest& request, std::string name, const std::string& path) {
        request = HashRequest{path, method.engineNumber, false};
        items.push_back(Item{std::move(name), {}});
    };
    const auto passOver = [&](HashRequest& request, std::string name, HashOutcome known) {
        request = HashRequest{{}, 0, true};
        items.push_back(Item{std::move(name), std::move(known)});
    };
    const HashRunner::Source source = [&](HashRequest& request) {
        for (;;) {
            checksums::WalkEntry entry;
            if (walk && walk->Next(entry)) {
                if (entry.kind == checksums::WalkEntryKind::File) {
                    hash(request, entry.path, entry.path);
                } else {
                    HashOutcome skipped{HashOutcome::Kind::NotHashed, NotHashedBecause(entry), 0};
                    passOver(request, std::move(entry.path), std::move(skipped));
                }
                return true;
            }
            walk.reset();
            if (nextArgument == arguments.size()) {
                return false;
            }
            const std::string& argument = arguments[nextArgument++];
            if (argument == "-") {
                if (stdinPath.empty()) {
                    passOver(request, argument, std::move(stdinOutcomes.front()));
                    stdinOutcomes.pop_front();
                } else {
                    hash(request, argument, stdinPath);
                }
                return true;
            }
            if (!options.recursive) {
                if (IsStream(argument)) {
                    passOver(request, argument, HashNamedStream(argument, method.engineNumber));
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
        const HashOutcome& result = item.known ? *item.known : outcome;
        if (result.kind == HashOutcome::Kind::Hashed) {
            if (!WriteLine(SumLine(options, method, result.text, item.name), lineEnd)) {
                runner.Stop();
            }
            return;
        }
        ComplainAbout(item.name, result.text);
        status = kSomeFailed;
    };
    const HashRunner::End end = runner.Run(source, deliver);
    if (StandardOutputFailed()) {
        return kSomeFailed;
    }
    return end == HashRunner::End::Finished ? status : kInterrupted;
}

}  // namespace cli
