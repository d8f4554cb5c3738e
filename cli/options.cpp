/*
 * Turns argv into an Options value or the UsageError to show, and holds the help text.
 * ParseOptions works in stages: ReadOptions gathers the options through getopt_long, the leftover
 * words become file names, then the checks of combinations run, and the first complaint is
 * returned. lastMode travels beside Options because separate flags could not tell which of -b, -t
 * and --tag came last. The scan uses getopt's global variables, so two parses must not run at the
 * same time.
 */
#include "options.h"

#include <getopt.h>

#include <optional>
#include <string>
#include <utility>

#include "signed_list.h"

namespace cli {

namespace {

// Numbering starts at 256, above any option letter, so TakeOption can switch over letters and
// long-only options together.
enum LongOnly {
    kTag = 256,
    kIgnoreMissing,
    kQuiet,
    kStatus,
    kStrict,
    kSigned,
    kHelp,
    kVersion,
};

// The last field is what getopt_long returns, so a long option with a short twin carries its
// letter and both reach the same case. The row of nulls ends the table and must stay last.
constexpr option kLongOptions[] = {
    {"algorithm", required_argument, nullptr, 'a'},
    {"binary", no_argument, nullptr, 'b'},
    {"check", no_argument, nullptr, 'c'},
    {"recursive", no_argument, nullptr, 'r'},
    {"text", no_argument, nullptr, 't'},
    {"zero", no_argument, nullptr, 'z'},
    {"tag", no_argument, nullptr, kTag},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
    {"quiet", no_argument, nullptr, kQuiet},
    {"status", no_argument, nullptr, kStatus},
    {"strict", no_argument, nullptr, kStrict},
    {"warn", no_argument, nullptr, 'w'},
    {"signed", no_argument, nullptr, kSigned},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The complaint about an option getopt did not take. It has stepped past the word at fault
// when that was a long option.
UsageError BadOption(int argc, char* const* argv) {
    const std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    const bool longOption = word.starts_with("--");
    if (optopt == 'a') {
        return UsageError{longOption ? "option '--algorithm' requires an argument"
                                     : "option requires an argument -- 'a'"};
    }
    // An unknown long name leaves optopt at 0, but a value given to a flag sets it to the flag's
    // letter: --check=x comes with 'c' and is told apart by its dashes. The word is cut at '=', so
    // the message names --check alone.
    if (optopt == 0 || longOption) {
        return UsageError{"unrecognized option '" + word.substr(0, word.find('=')) + "'"};
    }
    return UsageError{"invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'"};
}

// Notes one option getopt took in `options`; `lastMode` is the last of -b, -t and --tag (--tag
// implies binary mode, so a -t after it conflicts). False for an option it does not know.
bool TakeOption(int option, Options& options, int& lastMode) {
    // The '?' getopt returns for a word it refused matches no case and falls to the default, which
    // makes ReadOptions call BadOption.
    switch (option) {
        case 'b':
        case 't':
            lastMode = option;
            return true;
        case 'z':
            options.zero = true;
            return true;
        case 'r':
            options.recursive = true;
            return true;
        case 'c':
            options.check = true;
            return true;
        case 'h':
            options.help = true;
            return true;
        case kTag:
            options.tag = true;
            lastMode = option;
            return true;
        case kIgnoreMissing:
            options.ignoreMissing = true;
            return true;
        case kQuiet:
        case kStatus:
        case 'w':
            // All three are written each time, which clears the earlier choice: after --quiet -w
            // only warn is true.
            options.quiet = option == kQuiet;
            options.status = option == kStatus;
            options.warn = option == 'w';
            return true;
        case kStrict:
            options.strict = true;
            return true;
        case kSigned:
            options.signedList = true;
            return true;
        case kVersion:
            options.version = true;
            return true;
        default:
            return false;
    }
}

// Reads the options of the command line into `options`, up to the first file name.
std::optional<UsageError> ReadOptions(int argc, char* const* argv, Options& options,
                                      int& lastMode) {
    opterr = 0;  // the messages of BadOption name the program consistently
    optind = 0;  // start afresh, also for a second parse in one process
    for (;;) {
        // The colon gives -a its argument; a new short option needs its letter here as well as a
        // case in TakeOption. Without a leading '+', getopt moves file names behind the options,
        // so in "a.txt -z" the -z still counts, unless POSIXLY_CORRECT is set.
        const int option = getopt_long(argc, argv, "a:bchrtwz", kLongOptions, nullptr);
        if (option == -1) {
            return std::nullopt;
        }
        if (option == 'a') {
            // A later -a replaces an earlier one, but an unknown name ends the parse at once: "-a
            // bogus -a md5" is refused.
            options.method = checksums::MethodByName(optarg);
            if (options.method == nullptr) {
                return UsageError{
                    "unknown method '" + std::string(optarg) +
                    "' (known: crc16, crc32, xxh3, xxh128, md5, sha1, sha224, sha256, "
                    "sha384, sha512, sha3-224, sha3-256, sha3-384, sha3-512, blake2b, "
                    "blake3)"};
            }
        } else if (!TakeOption(option, options, lastMode)) {
            return BadOption(argc, argv);
        }
    }
}

// Options that do not go together, in the coreutils tools' order, so that the same line gets
// the same complaint.
std::optional<UsageError> ConflictingOptions(const Options& options, int lastMode) {
    // The first true row decides the message. --tag --check also matches the --binary row, since
    // --tag sets lastMode, but its own row stands higher. -t --tag passes the first row, as
    // lastMode then holds kTag.
    const std::pair<bool, const char*> conflicts[] = {
        {options.tag && lastMode == 't', "--tag does not support --text mode"},
        {options.zero && options.check,
         "the --zero option is not supported when verifying checksums"},
        {options.tag && options.check, "the --tag option is meaningless when verifying checksums"},
        {lastMode != 0 && options.check,
         "the --binary and --text options are meaningless when verifying checksums"},
        {options.recursive && options.check,
         "the --recursive option is meaningless when verifying checksums"},
    };
    for (const auto& [given, message] : conflicts) {
        if (given) {
            return UsageError{message, true};
        }
    }
    return std::nullopt;
}

// An option of checking given without --check.
std::optional<UsageError> CheckOptionWithoutCheck(const Options& options) {
    if (options.check) {
        return std::nullopt;
    }
    const std::pair<bool, const char*> checkOnly[] = {
        {options.ignoreMissing, "--ignore-missing"},
        {options.status, "--status"},
        {options.warn, "--warn"},
        {options.quiet, "--quiet"},
        {options.strict, "--strict"},
        {options.signedList, "--signed"},
    };
    for (const auto& [given, name] : checkOnly) {
        if (given) {
            return UsageError{
                std::string("the ") + name + " option is meaningful only when verifying checksums",
                true};
        }
    }
    return std::nullopt;
}

// --signed on a build or system that cannot check signatures.
std::optional<UsageError> SignedListUnavailable(const Options& options) {
    if (!options.signedList) {
        return std::nullopt;
    }
    if (std::optional<std::string> refusal = SignedRefusal()) {
        return UsageError{std::move(*refusal)};
    }
    return std::nullopt;
}

}  // namespace

std::variant<Options, UsageError> ParseOptions(int argc, char* const* argv) {
    Options options;
    int lastMode = 0;
    if (std::optional<UsageError> error = ReadOptions(argc, argv, options, lastMode)) {
        return std::move(*error);
    }
    // Getopt has left optind at the first word that is not an option; after "--" even -z is a file
    // name.
    for (int index = optind; index < argc; ++index) {
        options.files.emplace_back(argv[index]);
    }
    // False after -b -t and also after -b --tag, for only the last mode counts.
    options.binary = lastMode == 'b';
    // Help and version skip the checks of combinations, so --help --zero --check still gives help,
    // while an option ReadOptions could not take has already been refused.
    if (options.help || options.version) {
        return options;
    }
    // Both checks are made before the loop starts, and a conflict is reported first: --strict
    // --tag -t gets the --tag message.
    for (const auto& refusal :
         {ConflictingOptions(options, lastMode), CheckOptionWithoutCheck(options)}) {
        if (refusal) {
            return *refusal;
        }
    }
    // Comes last, when --signed without --check has already been refused, so missing signature
    // support is reported only for a line that is otherwise in order.
    if (std::optional<UsageError> error = SignedListUnavailable(options)) {
        return std::move(*error);
    }
    return options;
}

// SignedUsage() supplies the text between the two raw strings. A closing parenthesis directly
// followed by a double quote would end either string early, so the text must avoid that pair.
// Method names stand here and in the message of ReadOptions; a new one belongs in both.
std::string UsageText() {
    return R"(Usage: sumwise-cli [OPTION]... [FILE]...
Print or check checksums of files with the Sumwise engine.
With no FILE, or when FILE is -, read standard input.

  -a, --algorithm=METHOD  crc16, crc32, xxh3 (XXH3-64), xxh128, md5, sha1, sha224,
                          sha256 (default), sha384, sha512, sha3-224, sha3-256,
                          sha3-384, sha3-512, blake2b (BLAKE2b-512; also b2) or
                          blake3 (also b3)
  -b, --binary            read in binary mode: lines "HASH *FILE"
  -c, --check             read checksums from the FILEs and check them
  -r, --recursive         hash every regular file in the folders among the FILEs and below
                          them, in the order and with the names that
                          find FOLDER -type f | LC_ALL=C sort gives; links in them are not
                          followed, special files and links are named on standard error
      --tag               write BSD-style lines: SHA256 (FILE) = HASH
                          (xxh3 lines are always written so, as xxhsum -H3 writes them)
  -t, --text              read in text mode (default): lines "HASH  FILE"
  -z, --zero              end each output line with NUL, not newline,
                          and disable file name escaping
  -h, --help              show this help and exit
      --version           show the version and exit

The following options are useful only when verifying checksums:
      --ignore-missing    don't fail or report status for missing files
      --quiet             don't print OK for each successfully verified file
      --status            don't output anything, the exit status shows success
      --strict            exit non-zero for improperly formatted checksum lines
  -w, --warn              warn about improperly formatted checksum lines
)" + SignedUsage() +
           R"(
When checking, lines may be GNU ("HASH  FILE", "HASH *FILE"), BSD ("SHA256 (FILE) = HASH",
or OpenSSL's "SHA256(FILE)= HASH") or SFV ("FILE CRC32") lines; the method comes from the
tag or the length of the hash. Of a length several methods share, a bare hash is the
classic method's (32 digits MD5, 56 SHA-224, 64 SHA-256, 96 SHA-384, 128 SHA-512) unless -a
names another, the checksum file is named for it (B2SUMS, B3SUMS, SHA3-256SUMS, XXH128SUMS,
b2sums.txt, FILE.b3, FILE.sha3-256, ...) or a line such as "# BLAKE3 HASH" stands above it. Names are taken
from the current folder, as sha256sum -c takes them, wherever the checksum file is. The
armour of a clear-signed file is skipped (its signature is not verified, unless --signed
is given).

There is no difference between binary and text mode on Linux.

Several files are hashed at once. On a terminal, files over 64 MiB show a progress line;
Ctrl+C cancels and exits with status 130.
Exit status: 0 all good; 1 a mismatch, a file that could not be read or options that do not
go together; 2 an unknown option or method.
)";
}

// MethodByName gives null for a name it does not know, and the result is dereferenced at once, so
// sha256 must stay a known name.
const checksums::MethodInfo& DefaultMethod() {
    return *checksums::MethodByName("sha256");
}

}  // namespace cli
