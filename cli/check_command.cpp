#include "check_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "check_report.h"
#include "checksum_file.h"
#include "checksum_lines.h"
#include "command_line.h"
#include "hash_runner.h"
#include "interrupt.h"
#include "messages.h"
#include "name_escape.h"
#include "progress_line.h"
#include "signed_list.h"
#include "standard_input.h"

namespace cli {

namespace {

// Lines longer than this give back their storage once parsed, rather than keep it for the next.
constexpr std::size_t kLongLine = std::size_t{1} << 20;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The folder part of `path` with its slash ("sub/", "/"), or empty.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool WriteResult(const std::string& name, checksums::CheckVerdict verdict) {
    return WriteLine(checksums::CheckResultLine(name, verdict));
}

struct CheckCounts {
    std::size_t entries = 0;
    std::size_t misformatted = 0;
    std::size_t mismatched = 0;
    std::size_t unreadable = 0;
    std::size_t matched = 0;
    std::size_t besideChecksumFile = 0;  // missing here, but present beside the checksum file
};

// A checksum line taken from the file and not yet reported.
struct Item {
    bool misformatted = false;  // only queued with --warn, to be reported in its place
    std::size_t line = 0;
    std::string name;
    std::string expected;
    std::optional<HashOutcome> standardInput;  // what an entry "-" gave, hashed as it was read
};

// The checksum file open for reading: standard input, or a file of its own; none for an empty
// name.
class OpenChecksumFile {
public:
    explicit OpenChecksumFile(const std::string& name) {
        if (name.empty()) {
            return;
        }
        if (name == "-") {
            fd_ = STDIN_FILENO;
            return;
        }
        fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        owned_ = fd_ >= 0;
    }
    ~OpenChecksumFile() {
        if (owned_) {
            close(fd_);
        }
    }
    OpenChecksumFile(const OpenChecksumFile&) = delete;
    OpenChecksumFile& operator=(const OpenChecksumFile&) = delete;

    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

// Where names that are missing here exist beside the checksum file, how to check them there.
void HintAtFolder(const Options& options, const std::string& checksumFile, std::size_t count) {
    const std::string folder = FolderOf(checksumFile);
    const std::string base = checksumFile.substr(folder.size());
    const std::string cdTo = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    std::string command = "cd " + QuoteName(cdTo) + " && " + kProgram;
    if (options.method != nullptr) {
        std::string method(options.method->tag);
        std::transform(method.begin(), method.end(), method.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        command += " -a " + method;
    }
    command += " -c " + QuoteName(base);
    Complain(Plural(count, "listed file is missing here but exists beside ",
                    "listed files are missing here but exist beside ") +
             QuoteName(checksumFile));
    Complain("names are taken from the current folder; to check the files beside it, run: " +
             command);
}

// Checks one checksum file. Reads it as a stream: lines are parsed and their files hashed as
// the reading goes on, so memory does not grow with the file's length. `separator` is the form
// of GNU lines that the first one of the run chose; every later one is read in it.
HashRunner::End CheckOneFile(const Options& options, const std::string& checksumFile,
                             checksums::NameSeparator& separator, int& status) {
    const std::string shownFile = checksumFile == "-" ? "standard input" : checksumFile;
    // With --signed the entries come from the text whose signature was checked.
    std::optional<std::string> signedText;
    if (options.signedList && !(signedText = ReadSignedList(options, checksumFile))) {
        if (InterruptRequested()) {
            return HashRunner::End::Interrupted;
        }
        status = kSomeFailed;
        return HashRunner::End::Finished;
    }
    const OpenChecksumFile file(signedText ? std::string() : checksumFile);
    if (!signedText && file.fd() < 0) {
        ComplainAbout(shownFile, std::strerror(errno));
        status = kSomeFailed;
        return HashRunner::End::Finished;
    }
    checksums::ChecksumFileReader reader =
        signedText ? checksums::ChecksumFileReader(std::move(*signedText))
                   : checksums::ChecksumFileReader(file.fd());
    // A list named for a method that shares its length with a classic one ("B2SUMS", "B3SUMS",
    // "SHA3-256SUMS", "XXH128SUMS") holds values of that method only, never the classic one's;
    // other names leave the method to each line, as the tools do.
    const checksums::MethodInfo* named = checksums::MethodOfChecksumFileName(checksumFile);
    const checksums::MethodInfo* onlyMethod =
        options.method != nullptr ? options.method
        : named != nullptr && checksums::MethodByHexLength(named->hexLength) != named ? named
                                                                                      : nullptr;
    checksums::LineRules rules = checksums::RulesForFile(checksumFile, onlyMethod);
    rules.asTheTools = true;
    // An SFV file keeps its ";" comments; other lists leave out only what the tools leave out.
    if (!rules.sfvFirst) {
        reader.SetCommentLines(checksums::CommentLines::Coreutils);
    }
    const std::string folder = checksumFile == "-" ? std::string() : FolderOf(checksumFile);

    CheckCounts counts;
    std::deque<Item> items;
    bool signatureNoted = false;
    checksums::NumberedLine line;
    const HashRunner::Source source = [&](HashRequest& request) {
        while (reader.Next(line)) {
            if (reader.ClearSigned() && !signatureNoted) {
                signatureNoted = true;
                if (!options.status) {
                    ComplainAbout(shownFile, "the signature of this file was not verified");
                }
            }
            std::optional<checksums::LineRules> lineRules = reader.RulesForLine(rules);
            if (lineRules) {
                lineRules->separator = separator;
            }
            std::optional<checksums::ChecksumLine> entry =
                lineRules ? checksums::ParseChecksumLine(line.text, *lineRules) : std::nullopt;
            if (entry && separator == checksums::NameSeparator::Either) {
                separator = entry->separator;
            }
            if (line.text.capacity() > kLongLine) {
                std::string().swap(line.text);  // what a long line needs is in `entry` now
            }
            // No file's name holds a NUL: such a line cannot name one.
            if (!entry || entry->name.find('\0') != std::string::npos) {
                ++counts.misformatted;
                if (!options.warn) {
                    continue;
                }
                items.push_back(Item{true, line.number, {}, {}, std::nullopt});
                request = HashRequest{{}, 0, true};
                return true;
            }
            ++counts.entries;
            request = HashRequest{entry->name, entry->method->engineNumber, false};
            // "-" is standard input: what is left of it, so a second "-" reads nothing.
            std::optional<HashOutcome> standardInput;
            if (entry->name == "-") {
                standardInput = HashStream(STDIN_FILENO, entry->method->engineNumber);
                request = HashRequest{{}, 0, true};
            }
            items.push_back(Item{false, line.number, std::move(entry->name),
                                 std::move(entry->expected), std::move(standardInput)});
            return true;
        }
        return false;
    };

    const std::unique_ptr<ProgressLine> progress = TerminalProgress(!options.status);
    HashRunner runner(RunnerSettingsFor(progress.get()));
    const auto deliver = [&](std::size_t, const HashOutcome& delivered) {
        const Item item = std::move(items.front());
        items.pop_front();
        const HashOutcome& outcome = item.standardInput ? *item.standardInput : delivered;
        bool written = true;
        if (item.misformatted) {
            const std::string method =
                options.method != nullptr ? std::string(options.method->tag) + " " : "";
            ComplainAbout(shownFile, std::to_string(item.line) + ": improperly formatted " +
                                         method + "checksum line");
        } else if (outcome.kind != HashOutcome::Kind::Hashed) {
            if (outcome.error == ENOENT && !folder.empty() && !item.name.starts_with('/') &&
                Exists(folder + item.name)) {
                ++counts.besideChecksumFile;
            }
            if (options.ignoreMissing && outcome.error == ENOENT) {
                return;
            }
            ++counts.unreadable;
            ComplainAbout(item.name, outcome.text);
            if (!options.status) {
                written = WriteResult(item.name, checksums::CheckVerdict::Unreadable);
            }
        } else {
            if (EqualIgnoringCase(outcome.text, item.expected)) {
                ++counts.matched;
                if (!options.status && !options.quiet) {
                    written = WriteResult(item.name, checksums::CheckVerdict::Ok);
                }
            } else {
                ++counts.mismatched;
                if (!options.status) {
                    written = WriteResult(item.name, checksums::CheckVerdict::Failed);
                }
            }
        }
        if (!written) {
            runner.Stop();
        }
    };
    const HashRunner::End end = runner.Run(source, deliver);
    if (end != HashRunner::End::Finished) {
        return end;
    }

    if (reader.Error() != 0) {
        ComplainAbout(shownFile, std::strerror(reader.Error()));
        status = kSomeFailed;
    } else if (counts.entries == 0) {
        ComplainAbout(shownFile, "no properly formatted checksum lines found");
        status = kSomeFailed;
        return end;
    }
    if (!options.status) {
        for (const std::string& warning : checksums::CheckWarnings(
                 {counts.misformatted, counts.unreadable, counts.mismatched})) {
            Complain(warning);
        }
        // As with the tools, a file counts as verified only when its checksum matched.
        if (options.ignoreMissing && counts.matched == 0 && counts.entries > 0) {
            ComplainAbout(shownFile, "no file was verified");
        }
        if (counts.besideChecksumFile > 0) {
            HintAtFolder(options, checksumFile, counts.besideChecksumFile);
        }
    }
    const bool good = counts.mismatched == 0 && counts.unreadable == 0 &&
                      (!options.strict || counts.misformatted == 0) &&
                      (!options.ignoreMissing || counts.matched > 0);
    if (!good) {
        status = kSomeFailed;
    }
    return end;
}

}  // namespace

int CheckSums(const Options& options) {
    std::vector<std::string> files = options.files;
    if (files.empty()) {
        files.emplace_back("-");
    }
    int status = kAllGood;
    checksums::NameSeparator separator = checksums::NameSeparator::Either;
    for (const std::string& file : files) {
        switch (CheckOneFile(options, file, separator, status)) {
            case HashRunner::End::Finished:
                break;
            case HashRunner::End::Interrupted:
                return kInterrupted;
            case HashRunner::End::Stopped:
                return kSomeFailed;
        }
        if (StandardOutputFailed()) {
            return kSomeFailed;
        }
    }
    return status;
}

}  // namespace cli
