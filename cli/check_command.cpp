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

// The size test comes first because std::equal would read past the end of a shorter `b`. The casts
// are needed since std::tolower is undefined for a negative char.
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
        // Only a descriptor opened here is closed by the destructor; standard input is left open.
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
    // For "sub/list", `folder` is "sub/", `base` is "list" and `cdTo` is "sub". A lone "/" keeps
    // its slash, since dropping it would leave no folder to change to.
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

// The method every line of the list holds, when there is one: -a names it, or the list is
// named for a method that shares its length with a classic one ("B2SUMS", "B3SUMS",
// "SHA3-256SUMS", "XXH128SUMS"), whose values are never the classic one's; other names leave
// the method to each line, as the tools do.
const checksums::MethodInfo* OnlyMethodOf(const Options& options, const std::string& checksumFile) {
    if (options.method != nullptr) {
        return options.method;
    }
    const checksums::MethodInfo* named = checksums::MethodOfChecksumFileName(checksumFile);
    return named != nullptr && checksums::MethodByHexLength(named->hexLength) != named ? named
                                                                                       : nullptr;
}

// The rules the lines of `checksumFile` are read by.
checksums::LineRules RulesOf(const Options& options, const std::string& checksumFile) {
    checksums::LineRules rules =
        checksums::RulesForFile(checksumFile, OnlyMethodOf(options, checksumFile));
    rules.asTheTools = true;
    return rules;
}

// One checksum file being checked, read as a stream: lines are parsed and their files hashed
// as the reading goes on, so memory does not grow with the file's length. `separator` is the
// form of GNU lines that the first one of the run chose; every later one is read in it.
class ListCheck {
public:
    ListCheck(const Options& options, const std::string& checksumFile,
              checksums::NameSeparator& separator, checksums::ChecksumFileReader reader)
        : options_(options),
          checksumFile_(checksumFile),
          shownFile_(checksumFile == "-" ? "standard input" : checksumFile),
          folder_(checksumFile == "-" ? std::string() : FolderOf(checksumFile)),
          separator_(separator),
          reader_(std::move(reader)),
          rules_(RulesOf(options, checksumFile)) {
        // An SFV file keeps its ";" comments; other lists leave out only what the tools leave
        // out.
        if (!rules_.sfvFirst) {
            reader_.SetCommentLines(checksums::CommentLines::Coreutils);
        }
    }

    // Checks every line; `status` becomes kSomeFailed when one fails.
    HashRunner::End Run(int& status) {
        const std::unique_ptr<ProgressLine> progress = TerminalProgress(!options_.status);
        HashRunner runner(RunnerSettingsFor(progress.get()));
        const HashRunner::End end =
            runner.Run([this](HashRequest& request) { return NextRequest(request); },
                       [&](std::size_t, const HashOutcome& delivered) {
                           if (!Report(delivered)) {
                               runner.Stop();
                           }
                       });
        if (end == HashRunner::End::Finished && !Conclude()) {
            status = kSomeFailed;
        }
        return end;
    }

private:
    // The source of the runner: the request of the next line, queued as an item to report.
    bool NextRequest(HashRequest& request) {
        while (reader_.Next(line_)) {
            NoteUnverifiedSignature();
            std::optional<checksums::ChecksumLine> entry = ParseLine();
            // No file's name holds a NUL: such a line cannot name one.
            if (!entry || entry->name.find('\0') != std::string::npos) {
                ++counts_.misformatted;
                if (!options_.warn) {
                    continue;
                }
                items_.push_back(Item{true, line_.number, {}, {}, std::nullopt});
                request = HashRequest{{}, 0, true};
                return true;
            }
            QueueEntry(std::move(*entry), request);
            return true;
        }
        return false;
    }

    void NoteUnverifiedSignature() {
        if (reader_.ClearSigned() && !signatureNoted_) {
            signatureNoted_ = true;
            if (!options_.status) {
                ComplainAbout(shownFile_, "the signature of this file was not verified");
            }
        }
    }

    // The entry of the line just read, in the run's form of GNU lines (which the first such
    // line chooses); none for a line that is not one.
    std::optional<checksums::ChecksumLine> ParseLine() {
        std::optional<checksums::LineRules> lineRules = reader_.RulesForLine(rules_);
        if (lineRules) {
            lineRules->separator = separator_;
        }
        std::optional<checksums::ChecksumLine> entry =
            lineRules ? checksums::ParseChecksumLine(line_.text, *lineRules) : std::nullopt;
        if (entry && separator_ == checksums::NameSeparator::Either) {
            separator_ = entry->separator;
        }
        if (line_.text.capacity() > kLongLine) {
            std::string().swap(line_.text);  // what a long line needs is in `entry` now
        }
        return entry;
    }

    void QueueEntry(checksums::ChecksumLine entry, HashRequest& request) {
        ++counts_.entries;
        request = HashRequest{entry.name, entry.method->engineNumber, false};
        // "-" is standard input: what is left of it, so a second "-" reads nothing.
        std::optional<HashOutcome> standardInput;
        if (entry.name == "-") {
            standardInput = HashStream(STDIN_FILENO, entry.method->engineNumber);
            request = HashRequest{{}, 0, true};
        }
        items_.push_back(Item{false, line_.number, std::move(entry.name), std::move(entry.expected),
                              std::move(standardInput)});
    }

    // Reports the oldest item, whose outcome the runner delivers; false when writing failed.
    bool Report(const HashOutcome& delivered) {
        const Item item = std::move(items_.front());
        items_.pop_front();
        const HashOutcome& outcome = item.standardInput ? *item.standardInput : delivered;
        if (item.misformatted) {
            const std::string method =
                options_.method != nullptr ? std::string(options_.method->tag) + " " : "";
            ComplainAbout(shownFile_, std::to_string(item.line) + ": improperly formatted " +
                                          method + "checksum line");
            return true;
        }
        return outcome.kind == HashOutcome::Kind::Hashed ? ReportHashed(item, outcome)
                                                         : ReportUnreadable(item, outcome);
    }

    bool ReportUnreadable(const Item& item, const HashOutcome& outcome) {
        if (outcome.error == ENOENT && !folder_.empty() && !item.name.starts_with('/') &&
            Exists(folder_ + item.name)) {
            ++counts_.besideChecksumFile;
        }
        if (options_.ignoreMissing && outcome.error == ENOENT) {
            return true;
        }
        ++counts_.unreadable;
        ComplainAbout(item.name, outcome.text);
        return options_.status || WriteResult(item.name, checksums::CheckVerdict::Unreadable);
    }

    bool ReportHashed(const Item& item, const HashOutcome& outcome) {
        if (EqualIgnoringCase(outcome.text, item.expected)) {
            ++counts_.matched;
            return options_.status || options_.quiet ||
                   WriteResult(item.name, checksums::CheckVerdict::Ok);
        }
        ++counts_.mismatched;
        return options_.status || WriteResult(item.name, checksums::CheckVerdict::Failed);
    }

    // After the last line: the list's own errors and the warnings of the tools. True when the
    // list passed.
    bool Conclude() {
        bool good = true;
        if (reader_.Error() != 0) {
            ComplainAbout(shownFile_, std::strerror(reader_.Error()));
            good = false;
        } else if (counts_.entries == 0) {
            ComplainAbout(shownFile_, "no properly formatted checksum lines found");
            return false;
        }
        if (!options_.status) {
            Warn();
        }
        return good && counts_.mismatched == 0 && counts_.unreadable == 0 &&
               (!options_.strict || counts_.misformatted == 0) &&
               (!options_.ignoreMissing || counts_.matched > 0);
    }

    void Warn() const {
        for (const std::string& warning : checksums::CheckWarnings(
                 {counts_.misformatted, counts_.unreadable, counts_.mismatched})) {
            Complain(warning);
        }
        // As with the tools, a file counts as verified only when its checksum matched.
        if (options_.ignoreMissing && counts_.matched == 0 && counts_.entries > 0) {
            ComplainAbout(shownFile_, "no file was verified");
        }
        if (counts_.besideChecksumFile > 0) {
            HintAtFolder(options_, checksumFile_, counts_.besideChecksumFile);
        }
    }

    const Options& options_;
    const std::string& checksumFile_;
    const std::string shownFile_;
    const std::string folder_;
    checksums::NameSeparator& separator_;
    checksums::ChecksumFileReader reader_;
    const checksums::LineRules rules_;
    CheckCounts counts_;
    std::deque<Item> items_;
    bool signatureNoted_ = false;
    checksums::NumberedLine line_;
};

// Checks one checksum file: with --signed the entries come from the text whose signature was
// checked, otherwise from the file itself.
HashRunner::End CheckOneFile(const Options& options, const std::string& checksumFile,
                             checksums::NameSeparator& separator, int& status) {
    if (options.signedList) {
        std::optional<std::string> signedText = ReadSignedList(options, checksumFile);
        if (!signedText) {
            if (InterruptRequested()) {
                return HashRunner::End::Interrupted;
            }
            status = kSomeFailed;
            return HashRunner::End::Finished;
        }
        return ListCheck(options, checksumFile, separator,
                         checksums::ChecksumFileReader(std::move(*signedText)))
            .Run(status);
    }
    const OpenChecksumFile file(checksumFile);
    if (file.fd() < 0) {
        ComplainAbout(checksumFile == "-" ? "standard input" : checksumFile, std::strerror(errno));
        status = kSomeFailed;
        return HashRunner::End::Finished;
    }
    return ListCheck(options, checksumFile, separator, checksums::ChecksumFileReader(file.fd()))
        .Run(status);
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
