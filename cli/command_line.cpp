#include "command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checksum_lines.h"
#include "hash_runner.h"
#include "interrupt.h"
#include "name_escape.h"
#include "options.h"
#include "progress_line.h"
#include "version.h"

namespace cli {

namespace {

constexpr const char* kProgram = "sumwise-cli";

// A name as error messages show it: quoted when it holds anything but plain characters.
std::string Quoted(std::string_view name) {
    const bool plain = !name.empty() && name.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789._-+/,:=@%^") == std::string_view::npos;
    if (plain) {
        return std::string(name);
    }
    std::string quoted = "'";
    for (const char c : name) {
        if (c == '\'') {
            quoted += "'\\''";
        } else if (c == '\n') {
            quoted += "'$'\\n''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

void Complain(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

void WriteLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// Standard input as a path the engine can open. A regular file is opened again by name; a pipe
// or terminal is first copied to an unnamed temporary file.
class StandardInput {
public:
    StandardInput() = default;
    ~StandardInput() {
        if (spool_ >= 0) {
            close(spool_);
        }
    }
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // The path, or empty with `error` set.
    std::string Path(std::string& error) {
        struct stat info {};
        if (fstat(STDIN_FILENO, &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
            return "/proc/self/fd/0";
        }
        if (spool_ < 0 && !Spool(error)) {
            return std::string();
        }
        return "/proc/self/fd/" + std::to_string(spool_);
    }

private:
    bool Spool(std::string& error) {
        // Nothing is printed or running yet, so Ctrl+C may simply end the program here.
        const UncancellableSection uncancellable;
        const char* folder = std::getenv("TMPDIR");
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
            for (ssize_t written = 0; written < got;) {
                const ssize_t put =
                    write(spool_, block.data() + written, static_cast<std::size_t>(got - written));
                if (put < 0) {
                    error = std::strerror(errno);
                    return false;
                }
                written += put;
            }
        }
    }

    int spool_ = -1;
};

std::unique_ptr<ProgressLine> ProgressIfTerminal(const Options& options) {
    if (options.status || isatty(STDERR_FILENO) == 0) {
        return nullptr;
    }
    return std::make_unique<ProgressLine>(stderr);
}

RunnerSettings SettingsFor(ProgressLine* progress) {
    RunnerSettings settings;
    settings.progress = progress;
    settings.lastLargeFileRunsNow = progress == nullptr;
    return settings;
}

// One line of output for a hashed file, escaped when the name needs it.
std::string SumLine(const Options& options, const MethodInfo& method, const std::string& hash,
                    const std::string& name) {
    const bool escape = NeedsEscape(name);
    const std::string shown = escape ? EscapeName(name) : name;
    std::string line = escape ? "\\" : "";
    if (options.tag) {
        line += std::string(method.tag) + " (" + shown + ") = " + hash;
    } else {
        line += hash + "  " + shown;
    }
    return line;
}

int PrintSums(const Options& options) {
    const MethodInfo& method = options.method != nullptr ? *options.method : DefaultMethod();
    std::vector<std::string> names = options.files;
    if (names.empty()) {
        names.emplace_back("-");
    }
    StandardInput standardInput;
    std::vector<HashRequest> requests;
    requests.reserve(names.size());
    std::vector<std::string> stdinErrors(names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::string path = names[index];
        if (path == "-") {
            path = standardInput.Path(stdinErrors[index]);
        }
        requests.push_back(HashRequest{std::move(path), method.engineMethod});
    }

    int status = kAllGood;
    const std::unique_ptr<ProgressLine> progress = ProgressIfTerminal(options);
    HashRunner runner(SettingsFor(progress.get()));
    const bool finished = runner.Run(requests, [&](std::size_t index, const HashOutcome& outcome) {
        if (outcome.kind == HashOutcome::Kind::Hashed) {
            WriteLine(SumLine(options, method, outcome.text, names[index]));
            return;
        }
        const std::string& reason = stdinErrors[index].empty() ? outcome.text : stdinErrors[index];
        Complain(Quoted(names[index]) + ": " + reason);
        status = kSomeFailed;
    });
    return finished ? status : kInterrupted;
}

std::string FolderOf(const std::string& checksumFile) {
    const std::size_t slash = checksumFile.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return checksumFile.substr(0, slash + 1);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool EndsWithSfv(std::string_view name) {
    return name.size() >= 4 && EqualIgnoringCase(name.substr(name.size() - 4), ".sfv");
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct CheckCounts {
    std::size_t misformatted = 0;
    std::size_t mismatched = 0;
    std::size_t unreadable = 0;
    std::size_t verified = 0;
};

// Checks one checksum file; false when Ctrl+C stopped it.
bool CheckOneFile(const Options& options, const std::string& checksumFile, int& status) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (checksumFile != "-") {
        file.open(checksumFile, std::ios::binary);
        if (!file) {
            Complain(Quoted(checksumFile) + ": " + std::strerror(errno));
            status = kSomeFailed;
            return true;
        }
        in = &file;
    }
    const ChecksumFileText text = ReadChecksumLines(*in);
    if (text.clearSigned && !options.status) {
        Complain(Quoted(checksumFile) + ": the signature of this file was not verified");
    }
    const LineRules rules{options.method, EndsWithSfv(checksumFile)};
    const std::string folder = checksumFile == "-" ? std::string() : FolderOf(checksumFile);

    CheckCounts counts;
    std::vector<ChecksumLine> entries;
    std::vector<std::size_t> entryLines;
    std::vector<std::size_t> misformattedLines;
    std::vector<HashRequest> requests;
    for (const NumberedLine& line : text.lines) {
        std::optional<ChecksumLine> entry = ParseChecksumLine(line.text, rules);
        if (!entry) {
            ++counts.misformatted;
            misformattedLines.push_back(line.number);
            continue;
        }
        const std::string path = entry->name.starts_with('/') ? entry->name : folder + entry->name;
        requests.push_back(HashRequest{path, entry->method->engineMethod});
        entries.push_back(std::move(*entry));
        entryLines.push_back(line.number);
    }
    // With --warn, each improperly formatted line is reported where it stands among the results.
    std::size_t warned = 0;
    const auto warnUpTo = [&](std::size_t lineNumber) {
        for (; warned < misformattedLines.size() && misformattedLines[warned] < lineNumber;
             ++warned) {
            if (options.warn) {
                const std::string method =
                    options.method != nullptr ? std::string(options.method->tag) + " " : "";
                Complain(Quoted(checksumFile) + ": " + std::to_string(misformattedLines[warned]) +
                         ": improperly formatted " + method + "checksum line");
            }
        }
    };
    if (entries.empty()) {
        warnUpTo(SIZE_MAX);
        Complain(Quoted(checksumFile) + ": no properly formatted checksum lines found");
        status = kSomeFailed;
        return true;
    }

    const auto shownName = [](const std::string& name) {
        return name.find('\n') != std::string::npos ? "\\" + EscapeName(name) : name;
    };
    const std::unique_ptr<ProgressLine> progress = ProgressIfTerminal(options);
    HashRunner runner(SettingsFor(progress.get()));
    const bool finished = runner.Run(requests, [&](std::size_t index, const HashOutcome& outcome) {
        const ChecksumLine& entry = entries[index];
        warnUpTo(entryLines[index]);
        if (outcome.kind != HashOutcome::Kind::Hashed) {
            if (options.ignoreMissing && outcome.error == ENOENT) {
                return;
            }
            ++counts.unreadable;
            Complain(Quoted(entry.name) + ": " + outcome.text);
            if (!options.status) {
                WriteLine(shownName(entry.name) + ": FAILED open or read");
            }
            return;
        }
        ++counts.verified;
        if (EqualIgnoringCase(outcome.text, entry.expected)) {
            if (!options.status && !options.quiet) {
                WriteLine(shownName(entry.name) + ": OK");
            }
        } else {
            ++counts.mismatched;
            if (!options.status) {
                WriteLine(shownName(entry.name) + ": FAILED");
            }
        }
    });
    if (!finished) {
        return false;
    }
    warnUpTo(SIZE_MAX);

    if (!options.status) {
        if (counts.misformatted > 0) {
            Complain("WARNING: " + Plural(counts.misformatted, "line is improperly formatted",
                                          "lines are improperly formatted"));
        }
        if (counts.unreadable > 0) {
            Complain("WARNING: " + Plural(counts.unreadable, "listed file could not be read",
                                          "listed files could not be read"));
        }
        if (counts.mismatched > 0) {
            Complain("WARNING: " + Plural(counts.mismatched, "computed checksum did NOT match",
                                          "computed checksums did NOT match"));
        }
        if (options.ignoreMissing && counts.verified == 0) {
            Complain(Quoted(checksumFile) + ": no file was verified");
        }
    }
    const bool good = counts.mismatched == 0 && counts.unreadable == 0 &&
                      (!options.strict || counts.misformatted == 0) &&
                      (!options.ignoreMissing || counts.verified > 0);
    if (!good) {
        status = kSomeFailed;
    }
    return true;
}

int CheckSums(const Options& options) {
    std::vector<std::string> files = options.files;
    if (files.empty()) {
        files.emplace_back("-");
    }
    int status = kAllGood;
    for (const std::string& file : files) {
        if (!CheckOneFile(options, file, status)) {
            return kInterrupted;
        }
    }
    return status;
}

}  // namespace

int RunCommandLine(int argc, char* const* argv) {
    const auto parsed = ParseOptions(argc, argv);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        Complain(error->message);
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
        return kBadUsage;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kAllGood;
    }
    if (options.version) {
        std::printf("%s %s\n", kProgram, kVersion);
        return kAllGood;
    }
    InstallInterruptHandler();
    return options.check ? CheckSums(options) : PrintSums(options);
}

}  // namespace cli
