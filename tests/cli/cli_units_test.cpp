// sumwise-cli's pieces one by one through its static core: the quoting of names in messages,
// the progress line, the command line, its methods, and the runner that drives the real engine
// (its results against OpenSSL and small CRC references).
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "bound_socket.h"
#include "disk_facts.h"
#include "hash_runner.h"
#include "interrupt.h"
#include "messages.h"
#include "options.h"
#include "patience.h"
#include "progress_line.h"
#include "spinning_disks.h"
#include "sumworks.h"
#include "visible_text.h"

namespace cli {
namespace {

using testsupport::kPatience;

// The MD5 of empty input, a widely published value. CrcReference compares it with what
// ExpectedText gets from OpenSSL, so that path has a check of its own.
const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// Works on its own copy of the text. The cast to unsigned char matters: std::tolower is undefined
// for negative values other than EOF, which a byte above 0x7F would be where char is signed.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Names in messages

// Names in messages. The forms that the coreutils tools give are compared with sha256sum in the
// tool tests; these are names that no file name on a command line can have, and the one form
// where ours differs: a single quote before an escaped end gives one well-formed quoting.
TEST(NameQuote, NamesFromChecksumLinesAreQuotedWhole) {
    // The explicit lengths 5 and 2 keep the NUL bytes, since a std::string made from a bare
    // literal would end at the first one. The expected forms show how a NUL is written: \0 before
    // the letter x, but all three digits, \000, before the digit 1.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("nul\0x", 5), R"('nul'$'\0''x')"},
        {std::string("\0"
                     "1",
                     2),
         R"(''$'\000''1')"},  // \01 would be read as one escape
        {"a'\001", R"('a'\'''$'\001')"},
        {"\001a'\001", R"(''$'\001''a'\'''$'\001')"},
    };
    for (const auto& [name, quoted] : cases) {
        // Visible is used for the failure text because these names hold control bytes that would
        // garble the test's output.
        EXPECT_EQ(QuoteName(name), quoted) << Visible(name);
    }
}

// ---------------------------------------------------------------------------------------------
// Progress line

std::size_t Utf8Characters(const std::string& text) {
    // A UTF-8 character has one lead byte, and its other bytes have the form 10xxxxxx, so counting
    // the bytes of any other form counts characters. "写" is three bytes but counts once, while a
    // letter with three combining marks counts four times.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Steps from lead byte to lead byte, taking from each the number of continuation bytes that must
// follow. A name cut inside a character fails either because the text ends too early or because
// the next byte is not a continuation byte.
bool IsValidUtf8(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t more = 0;
        // The mask tests the lead byte's length prefix. The extra bounds refuse 0xC0 and 0xC1,
        // which could only encode ASCII in a longer form, and leads above 0xF4, which lie beyond
        // the last Unicode character.
        if (lead < 0x80) {
            more = 0;
        } else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) {
            more = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2;
        } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
            more = 3;
        } else {
            return false;
        }
        // The last byte of the character would be at index at + more, so that index must lie
        // inside the text. A three-byte lead at 0 in a text of 2 bytes gives 0 + 2 >= 2 and is
        // refused; this also keeps the loop below within bounds.
        if (at + more >= text.size()) {
            return false;
        }
        for (std::size_t i = 1; i <= more; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                return false;
            }
        }
        // Skips the lead byte and its checked continuation bytes, so the next round must find a
        // lead byte again; a stray continuation byte there falls to the final else.
        at += more + 1;
    }
    return true;
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

// The constants below are built from this one at start-up. Within one source file such objects are
// initialised in the order they are written, so this has to stay above kLongJapanese.
const std::string kJapaneseStart = "年次報告書";
// Thirty pieces of eight characters make 240 characters in 720 bytes, more than the widest line
// tested (200), so this name has to be shortened at each width. The /data/ folder in front lets a
// test see that folders are not shown.
const std::string kLongJapanese = "/data/" + Repeat(kJapaneseStart + "の写し", 30) + ".pdf";
const std::string kLongAscii = "/data/" + Repeat("quarterly-report-", 30) + "final.pdf";

// The fields are total bytes, bytes done, seconds passed and name. The four states are nothing at
// all, half way, sizes in PiB with a long run time, and one byte after more than a day, which
// together stretch the numbers that share the line with the name.
std::vector<ProgressSnapshot> Snapshots(const std::string& name) {
    return {
        ProgressSnapshot{0, 0, 0, name}, ProgressSnapshot{kGiB, kGiB / 2, 5, name},
        ProgressSnapshot{uint64_t{5} << 50, uint64_t{3} << 50, 123456.7, name},
        ProgressSnapshot{kGiB, 1, 99999, name},  // a crawl: hours left
    };
}

// Tries each of the six names in four states at 200 widths, 4800 lines in all, down to a terminal
// one column wide where not even the numbers fit.
TEST(ProgressFormat, NeverWiderThanTheTerminal) {
    const std::string names[] = {"",
                                 "a.iso",
                                 kLongAscii,
                                 kLongJapanese,
                                 "/x/写真.jpg",
                                 Repeat("Zürich-Ünïcödé-", 12) + ".txt"};
    for (const std::string& name : names) {
        for (const ProgressSnapshot& snapshot : Snapshots(name)) {
            for (int columns = 1; columns <= 200; ++columns) {
                const std::string line = ProgressLine::Format(snapshot, columns);
                // ASSERT rather than EXPECT stops at the first line that is too wide, which keeps
                // one mistake from printing thousands of failures. The width is counted in
                // characters, as Utf8Characters does it.
                ASSERT_LE(Utf8Characters(line), static_cast<std::size_t>(columns))
                    << "columns " << columns << ", name " << name << ": " << line;
            }
        }
    }
}

// Two things are checked: that no width cuts a character in half, and that the shortened name
// keeps its beginning and its end with "..." between them.
TEST(ProgressFormat, ShorteningKeepsUtf8WholeAndTheNamesEnds) {
    struct Case {
        const char* label;
        std::string name;
        std::string start;      // what the shown name begins with
        std::string extension;  // what the line ends with
    };
    const Case cases[] = {
        {"ascii", kLongAscii, "quarterly", "final.pdf"},
        {"japanese", kLongJapanese, "年次", ".pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgressSnapshot snapshot{kGiB, kGiB / 2, 5, c.name};
        // Collects the failing widths so that one message can report their number and the first of
        // them, instead of a failure for each width.
        std::vector<int> brokenUtf8;
        for (int columns = 20; columns <= 200; ++columns) {
            if (!IsValidUtf8(ProgressLine::Format(snapshot, columns))) {
                brokenUtf8.push_back(columns);
            }
        }
        // The streamed values are worked out only when the check fails, so front() is not called
        // while the vector is empty.
        EXPECT_TRUE(brokenUtf8.empty())
            << brokenUtf8.size() << " widths give broken UTF-8, the first " << brokenUtf8.front()
            << ": " << ProgressLine::Format(snapshot, brokenUtf8.front());
        // Wide enough for the numbers and a shortened name.
        for (const int columns : {80, 120, 200}) {
            const std::string line = ProgressLine::Format(snapshot, columns);
            SCOPED_TRACE(testing::Message() << "columns " << columns << ": " << line);
            // The two spaces are what separates the name from the numbers, so finding them right
            // before the start shows that the name's first characters were kept and nothing was
            // put before them.
            EXPECT_NE(line.find("  " + c.start), std::string::npos);
            EXPECT_NE(line.find("..."), std::string::npos);
            EXPECT_TRUE(line.ends_with(c.extension));
            EXPECT_EQ(line.find("/data/"), std::string::npos) << "only the last component";
        }
    }
}

TEST(ProgressFormat, ShortNamesShowWhole) {
    for (const std::string& name :
         {std::string("a.iso"), std::string("/x/写真.jpg"), std::string("Grüße.txt")}) {
        // Also right for a name without a slash: find_last_of then returns npos, and npos + 1
        // wraps round to 0, so substr gives the whole name.
        const std::string shown = name.substr(name.find_last_of('/') + 1);
        for (const int columns : {60, 80, 200}) {
            const std::string line =
                ProgressLine::Format(ProgressSnapshot{kGiB, kGiB / 2, 5, name}, columns);
            EXPECT_TRUE(line.ends_with("  " + shown)) << columns << ": " << line;
            EXPECT_TRUE(IsValidUtf8(line)) << columns << ": " << line;
        }
    }
}

// Reads the number at the start of the line; std::stoi skips spaces before it. A line without a
// percent sign gives -1, which no test here accepts, so a missing percentage is a failure too.
int Percent(const std::string& line) {
    const std::size_t sign = line.find('%');
    return sign == std::string::npos ? -1 : std::stoi(line.substr(0, sign));
}

TEST(ProgressFormat, ShowsPercentAndAmounts) {
    struct Case {
        uint64_t total;
        uint64_t done;
        int percent;
        const char* amounts;
    };
    // Pins the rounding and the units. 999 of 1000 is 99.9 % but shows as 99, so 100 is not shown
    // early; 4096 of 2048 would be 200 % and is held at 100, while the amounts still tell both
    // sizes. Amounts go up in steps of 1024, so 1000 stays in plain bytes, and 1 MiB + 512 KiB
    // shows as 1.5 MiB.
    const Case cases[] = {
        {kGiB, 0, 0, "0 B / 1.0 GiB"},
        {kGiB, kGiB / 2, 50, "512.0 MiB / 1.0 GiB"},
        {kGiB, kGiB, 100, "1.0 GiB / 1.0 GiB"},
        {3 * kMiB, kMiB + 512 * 1024, 50, "1.5 MiB / 3.0 MiB"},
        {1000, 999, 99, "999 B / 1000 B"},
        {2048, 4096, 100, "4.0 KiB / 2.0 KiB"},  // a file that grew while being read
        {uint64_t{2} << 40, uint64_t{1} << 40, 50, "1.0 TiB / 2.0 TiB"},
    };
    for (const Case& c : cases) {
        // The empty name and the 200 columns leave plenty of room, so no part is missing for lack
        // of width.
        const std::string line =
            ProgressLine::Format(ProgressSnapshot{c.total, c.done, 0, ""}, 200);
        SCOPED_TRACE(line);
        EXPECT_EQ(Percent(line), c.percent);
        EXPECT_NE(line.find(c.amounts), std::string::npos);
        EXPECT_EQ(line.find("MB/s"), std::string::npos) << "no speed at 0 seconds";
    }
}

TEST(ProgressFormat, SpeedAndTimeLeftOnceTimeHasPassed) {
    struct Case {
        uint64_t total;
        uint64_t done;
        double seconds;
        const char* speed;  // null: neither speed nor time left
        const char* left;
    };
    // Speed counts in millions of bytes, unlike the amounts: 500'000'000 bytes in 5 s is 100 MB/s,
    // and the other 500'000'000 need 5 s more. In the hour's case 100'000'000 bytes in 2 s is 50
    // MB/s, and 3600 * 50'000'000 bytes remain, so 1:00:00; the ull suffix keeps that product from
    // overflowing an int. Nothing shows at 0.2 s or below, nor while no byte is done, as there is
    // no speed to divide by.
    const Case cases[] = {
        {1'000'000'000, 500'000'000, 0.1, nullptr, nullptr},
        {1'000'000'000, 500'000'000, 0.2, nullptr, nullptr},
        {1'000'000'000, 0, 3, nullptr, nullptr},
        {1'000'000'000, 500'000'000, 5, "100 MB/s", "0:05 left"},
        {1'000'000'000, 100'000'000, 0.5, "200 MB/s", "0:05 left"},
        {100'000'000 + 3600 * 50'000'000ull, 100'000'000, 2, "50 MB/s", "1:00:00 left"},
        {1'000'000'000, 1'000'000'000, 4, "250 MB/s", "0:00 left"},
    };
    for (const Case& c : cases) {
        // The name is "f" so that the searches for "MB/s" and "left" can only match the line's own
        // text.
        const std::string line =
            ProgressLine::Format(ProgressSnapshot{c.total, c.done, c.seconds, "f"}, 200);
        SCOPED_TRACE(line);
        // Speed and time left belong together: a case has both or neither.
        if (c.speed == nullptr) {
            EXPECT_EQ(line.find("MB/s"), std::string::npos);
            EXPECT_EQ(line.find("left"), std::string::npos);
        } else {
            EXPECT_NE(line.find(c.speed), std::string::npos);
            EXPECT_NE(line.find(c.left), std::string::npos);
        }
    }
}

TEST(ProgressFormat, ControlCharactersShowAsQuestionMarks) {
    // The literal is split after \x7f because a hex escape takes all hex digits that follow, and
    // the c would become part of it. From the last component, the tab, 0x7F, the carriage return
    // and the escape byte each become one question mark, while the harmless-looking "[31m" stays
    // as text.
    const std::string line = ProgressLine::Format(ProgressSnapshot{kGiB, 0, 0,
                                                                   "/in\nfolder/a\tb\x7f"
                                                                   "c\r\x1b[31m.txt"},
                                                  120);
    EXPECT_TRUE(line.ends_with("  a?b?c??[31m.txt")) << Visible(line);
    // Goes over the whole line, not just the name, so the newline in the folder's name is covered
    // as well. The cast keeps bytes above 0x7F from comparing as negative, and so below 0x20,
    // where char is signed.
    for (const char c : line) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << Visible(line);
    }
}

// Combining marks take no column of their own and stay with the letter they mark.
TEST(ProgressFormat, CombiningMarksTakeNoColumns) {
    const std::string marked = "e\u0301\u0302\u0303";  // one column, four characters
    // Fifteen marked letters and ".txt" take 19 columns but are 64 characters. If the marks were
    // counted as columns, the name would claim most of an 80-column line and not fit beside the
    // numbers.
    const std::string name = Repeat(marked, 15) + ".txt";
    const std::string whole = ProgressLine::Format(ProgressSnapshot{kGiB, kGiB / 2, 5, name}, 80);
    EXPECT_TRUE(whole.ends_with("  " + name)) << whole;
    // The tripled name needs 57 columns, so with the numbers beside it these widths force a cut,
    // and moving one column at a time puts the cut in many different places.
    for (int columns = 40; columns <= 70; ++columns) {
        const std::string line =
            ProgressLine::Format(ProgressSnapshot{kGiB, kGiB / 2, 5, Repeat(name, 3)}, columns);
        const std::size_t dots = line.find("...");
        // Without dots there is no cut in the line to look at.
        if (dots == std::string::npos) {
            continue;
        }
        // The three marks are encoded in two bytes each, starting with 0xCC. That byte right after
        // the dots would mean that the cut took the letter and left its marks behind.
        EXPECT_NE(line.substr(dots + 3, 1), "\xCC") << columns << ": a mark without its letter";
        // Before the dots must stand a letter with all three of its marks, or just the two
        // separating spaces when nothing of the name's start is kept.
        EXPECT_TRUE(line.substr(0, dots).ends_with(marked) || line.substr(0, dots).ends_with("  "))
            << columns << ": " << line;
    }
}

TEST(ProgressFormat, AbsurdTimesLeftAreLeftOut) {
    // At 1 byte in 1e6 s the rest of 2^64 bytes would take about 1.8e25 s, and the last case comes
    // to about 1e24 s. A 64-bit signed count of seconds ends near 9.2e18, and converting a larger
    // double to it is undefined, so the time has to be dropped before any such conversion.
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    for (const ProgressSnapshot& snapshot :
         {ProgressSnapshot{most, 1, 1e6, "slow"}, ProgressSnapshot{most, 1000, 1e9, "slow"},
          ProgressSnapshot{kGiB, 1, 1e15, "slow"}}) {
        const std::string line = ProgressLine::Format(snapshot, 200);
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find("left"), std::string::npos);
        // The name has no dash in it, so a dash could only come from a negative number.
        EXPECT_EQ(line.find('-'), std::string::npos) << "nothing negative";
    }
}

// With a total of 0 a plain division gives nan for 0 of 0 and inf for 100 of 0. The line must show
// a percentage from 0 to 100 all the same; Percent's -1 for a missing sign fails the lower bound.
// The names contain none of the texts searched for.
TEST(ProgressFormat, ZeroTotalIsSafe) {
    for (const ProgressSnapshot& snapshot :
         {ProgressSnapshot{0, 0, 0, "empty"}, ProgressSnapshot{0, 0, 5, "empty"},
          ProgressSnapshot{0, 100, 5, "empty"}, ProgressSnapshot{0, 100, 0.3, ""}}) {
        const std::string line = ProgressLine::Format(snapshot, 80);
        SCOPED_TRACE(line);
        EXPECT_GE(Percent(line), 0);
        EXPECT_LE(Percent(line), 100);
        EXPECT_EQ(line.find("nan"), std::string::npos);
        EXPECT_EQ(line.find("inf"), std::string::npos);
        EXPECT_EQ(line.find('-'), std::string::npos) << "nothing negative";
    }
}

// ---------------------------------------------------------------------------------------------
// Command line

struct CommandLineCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* label;
    std::vector<std::string> args;  // after the program's name
    std::string error;              // empty: the line parses
    const char* method = nullptr;   // the tag of -a, when given
    // Must be listed in the order that Flags gives, not in the order of the command line, because
    // the two lists are compared element by element.
    std::vector<std::string> flags = {};
    std::vector<std::string> files = {};
};

// GoogleTest finds this by the type's namespace and uses it when it prints a parameter; without it
// the output would be a dump of the struct's bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << c.label;
}

// Runs the parser on an argument vector shaped like the one main gets: the program's name first
// and a null pointer after the last word. The words live only until this returns, so the result
// must not point into them.
std::variant<Options, UsageError> Parse(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"sumwise-cli"};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers are taken only once all words are in place, since adding a word later could
    // move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // The null pointer is not counted: argc comes from words, not from argv.
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(words.size()), argv.data());
}

// The switches that are on, in a fixed order.
std::vector<std::string> Flags(const Options& options) {
    std::vector<std::string> flags;
    // Text mode has no entry of its own; -t shows only as binary being off. A new switch in
    // Options needs a row here, or the command line tests cannot see it.
    const std::pair<bool, const char*> all[] = {
        {options.tag, "tag"},       {options.binary, "binary"},
        {options.zero, "zero"},     {options.recursive, "recursive"},
        {options.check, "check"},   {options.quiet, "quiet"},
        {options.status, "status"}, {options.strict, "strict"},
        {options.warn, "warn"},     {options.ignoreMissing, "ignore-missing"},
        {options.help, "help"},     {options.version, "version"},
    };
    for (const auto& [on, name] : all) {
        if (on) {
            flags.emplace_back(name);
        }
    }
    return flags;
}

// The message names the long form even when the short one was given: -w is reported as --warn.
std::string CheckOnly(const std::string& option) {
    return "the " + option + " option is meaningful only when verifying checksums";
}

const CommandLineCase kCommandLines[] = {
    {"NoArguments", {}, ""},
    {"ShortMethod", {"-a", "md5", "file"}, "", "MD5", {}, {"file"}},
    {"ShortMethodAttached", {"-asha-1", "x"}, "", "SHA1", {}, {"x"}},
    {"LongMethod", {"--algorithm=SHA512", "x", "y"}, "", "SHA512", {}, {"x", "y"}},
    {"LongMethodSeparate", {"--algorithm", "crc16", "x"}, "", "CRC16", {}, {"x"}},
    {"LastMethodWins", {"-a", "md5", "-a", "crc32"}, "", "CRC32"},
    {"Tag", {"--tag", "a"}, "", nullptr, {"tag"}, {"a"}},
    // Of --quiet, --status and --warn the last one given wins, as with the coreutils tools.
    {"EveryCheckSwitch",
     {"-c", "--quiet", "--status", "--strict", "--warn", "--ignore-missing", "sums"},
     "",
     nullptr,
     {"check", "strict", "warn", "ignore-missing"},
     {"sums"}},
    {"QuietAfterStatus", {"-c", "--status", "--quiet"}, "", nullptr, {"check", "quiet"}},
    {"StatusAfterWarn", {"-c", "-w", "--status"}, "", nullptr, {"check", "status"}},
    {"Binary", {"-b", "x", "--binary"}, "", nullptr, {"binary"}, {"x"}},
    {"TextUndoesBinary", {"-b", "-t", "x"}, "", nullptr, {}, {"x"}},
    {"BinaryAfterText", {"--text", "-b"}, "", nullptr, {"binary"}},
    {"ZeroAndRecursive",
     {"-zr", "d", "--zero", "--recursive"},
     "",
     nullptr,
     {"zero", "recursive"},
     {"d"}},
    {"TextBeforeTag", {"-t", "--tag"}, "", nullptr, {"tag"}},
    {"GroupedShortSwitches", {"-cw", "sums"}, "", nullptr, {"check", "warn"}, {"sums"}},
    {"FilesInOrder", {"c", "b", "a", "b"}, "", nullptr, {}, {"c", "b", "a", "b"}},
    {"OptionsAfterFiles",
     {"a", "-c", "b", "--strict", "-a", "md5"},
     "",
     "MD5",
     {"check", "strict"},
     {"a", "b"}},
    {"DoubleDashEndsOptions",
     {"-c", "--", "-c", "--tag", "-x"},
     "",
     nullptr,
     {"check"},
     {"-c", "--tag", "-x"}},
    {"DashIsAFile", {"-", "x"}, "", nullptr, {}, {"-", "x"}},
    {"HelpWinsOverUsageRules", {"--tag", "-c", "--help"}, "", nullptr, {"tag", "check", "help"}},
    {"Version", {"--version"}, "", nullptr, {"version"}},
    {"UnknownLongOption", {"--bogus"}, "unrecognized option '--bogus'"},
    {"UnknownLongOptionAfterFile", {"file", "--bogus"}, "unrecognized option '--bogus'"},
    {"UnknownShortOption", {"-x"}, "invalid option -- 'x'"},
    {"UnknownShortOptionInGroup", {"-cx", "f"}, "invalid option -- 'x'"},
    {"UnknownShortOptionAfterFile", {"file", "-x"}, "invalid option -- 'x'"},
    {"MethodWithoutArgument", {"-a"}, "option requires an argument -- 'a'"},
    {"MethodWithoutArgumentAfterFile", {"f", "-a"}, "option requires an argument -- 'a'"},
    {"UnknownMethod",
     {"-a", "sha3", "f"},
     "unknown method 'sha3' (known: crc16, crc32, xxh3, xxh128, md5, sha1, sha224, sha256, "
     "sha384, sha512, sha3-224, sha3-256, sha3-384, sha3-512, blake2b, blake3)"},
    {"UnknownLongMethod",
     {"--algorithm=sha-", "f"},
     "unknown method 'sha-' (known: crc16, crc32, xxh3, xxh128, md5, sha1, sha224, sha256, "
     "sha384, sha512, sha3-224, sha3-256, sha3-384, sha3-512, blake2b, blake3)"},
    {"TagWithCheck",
     {"--tag", "-c", "f"},
     "the --tag option is meaningless when verifying checksums"},
    {"TextAfterTag", {"--tag", "-t", "f"}, "--tag does not support --text mode"},
    {"ZeroWithCheck",
     {"-z", "-c", "--tag", "f"},
     "the --zero option is not supported when verifying checksums"},
    {"BinaryWithCheck",
     {"-c", "-b", "f"},
     "the --binary and --text options are meaningless when verifying checksums"},
    {"TextWithCheck",
     {"--text", "-c"},
     "the --binary and --text options are meaningless when verifying checksums"},
    {"RecursiveWithCheck",
     {"-r", "-c"},
     "the --recursive option is meaningless when verifying checksums"},
    {"CheckOnlyInTheToolsOrder", {"--strict", "--quiet", "f"}, CheckOnly("--quiet")},
    {"QuietWithoutCheck", {"--quiet", "f"}, CheckOnly("--quiet")},
    {"StatusWithoutCheck", {"--status"}, CheckOnly("--status")},
    {"StrictWithoutCheck", {"f", "--strict"}, CheckOnly("--strict")},
    {"WarnWithoutCheck", {"-w"}, CheckOnly("--warn")},
    {"IgnoreMissingWithoutCheck", {"--ignore-missing"}, CheckOnly("--ignore-missing")},
};

// Holds nothing itself; it gives the test below one row of the table at a time.
class OptionParse : public testing::TestWithParam<CommandLineCase> {};

TEST_P(OptionParse, GivesOptionsOrTheUsageError) {
    const CommandLineCase& c = GetParam();
    const std::variant<Options, UsageError> result = Parse(c.args);
    // An error row is done once the message matches exactly; the remaining columns are not
    // compared.
    if (!c.error.empty()) {
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << "parsed";
        EXPECT_EQ(std::get<UsageError>(result).message, c.error)
            << Visible(std::get<UsageError>(result).message);
        return;
    }
    // The message is read from the variant only on failure. Reading it from a result that holds
    // Options would throw.
    ASSERT_TRUE(std::holds_alternative<Options>(result)) << std::get<UsageError>(result).message;
    const Options& options = std::get<Options>(result);
    // Without -a the parser leaves the method null instead of filling in a default, so the caller
    // can tell whether one was asked for. DefaultMethod is what gives the default.
    if (c.method == nullptr) {
        EXPECT_EQ(options.method, nullptr);
    } else {
        // Has to be an ASSERT, because the next line goes through the pointer.
        ASSERT_NE(options.method, nullptr);
        EXPECT_EQ(options.method->tag, c.method);
    }
    EXPECT_EQ(Flags(options), c.flags);
    EXPECT_EQ(options.files, c.files);
}

// Each row becomes a test of its own, named by its label, so a single command line can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(CommandLines, OptionParse, testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(OptionParseRepeated, EachParseStartsAfresh) {
    // The first stops inside a group of short options; the next must not carry anything over.
    const auto first = Parse({"-cx", "a", "b"});
    ASSERT_TRUE(std::holds_alternative<UsageError>(first));
    // If the -c of the first call stuck, "check" would show up in the flags and --tag would be
    // refused; if the place in the arguments stuck, f1 or f2 could be skipped.
    const auto second = Parse({"--tag", "f1", "f2"});
    ASSERT_TRUE(std::holds_alternative<Options>(second)) << std::get<UsageError>(second).message;
    EXPECT_EQ(Flags(std::get<Options>(second)), std::vector<std::string>{"tag"});
    EXPECT_EQ(std::get<Options>(second).files, (std::vector<std::string>{"f1", "f2"}));
    // Here the option comes after the file, so the parser must go past x to find -c and still
    // return x as the only file.
    const auto third = Parse({"x", "-c"});
    ASSERT_TRUE(std::holds_alternative<Options>(third)) << std::get<UsageError>(third).message;
    EXPECT_EQ(std::get<Options>(third).files, std::vector<std::string>{"x"});
}

// Sums without -a are SHA-256, and each method reaches the engine as its own number.
TEST(CommandLineMethods, DefaultAndEngineNumbers) {
    EXPECT_EQ(DefaultMethod().tag, "SHA256");
    // The left side is what a user types, the right side the engine's own constant. "b2" is a
    // second name that leads to the same method as "blake2b".
    const std::pair<const char*, int32_t> cases[] = {
        {"crc16", SW_METHOD_CRC16},     {"crc32", SW_METHOD_CRC32},   {"md5", SW_METHOD_MD5},
        {"sha1", SW_METHOD_SHA1},       {"sha256", SW_METHOD_SHA256}, {"sha512", SW_METHOD_SHA512},
        {"blake2b", SW_METHOD_BLAKE2B}, {"b2", SW_METHOD_BLAKE2B},
    };
    for (const auto& [name, engineMethod] : cases) {
        const checksums::MethodInfo* method = checksums::MethodByName(name);
        ASSERT_NE(method, nullptr) << name;
        EXPECT_EQ(method->engineNumber, engineMethod) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// The runner and the engine

// A directory of its own, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and
        // holds the real path afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cli-units-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            // Throwing here means that a TempDir that exists has its directory. The destructor
            // does not run for an object whose constructor threw, so nothing is removed either.
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code does not report failures by throwing. A destructor that
        // throws would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same directory a second time, and the first of the two to go would
    // take the files from the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    // Gives back the full path, ready for a HashRequest. The stream closes as the function
    // returns, so the content has left its buffer before a caller can open the file. A second
    // write to the same name replaces the first.
    std::string Write(const std::string& name, const std::vector<uint8_t>& content) const {
        const std::string path = path_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
        return path;
    }

private:
    std::string path_;
};

// std::mt19937 gives the same sequence for the same seed on every platform, so a failure can be
// repeated. Each byte is the low eight bits of one number.
std::vector<uint8_t> RandomBytes(std::size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// CRC-32 of ISO 3309 / IEEE 802.3, bit by bit.
uint32_t ReferenceCrc32(const std::vector<uint8_t>& data) {
    // The reflected form of the CRC: the lowest bit goes first, so the register shifts right and
    // the polynomial is written with its bits reversed. Empty input skips the loop and gives
    // 0xFFFFFFFF ^ 0xFFFFFFFF, which is 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

// CRC-16/MCRF4XX, bit by bit.
uint16_t ReferenceCrc16(const std::vector<uint8_t>& data) {
    // The same reflected scheme in 16 bits, but without the final inversion, so empty input gives
    // the starting value FFFF.
    uint16_t crc = 0xFFFF;
    for (const uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // The arithmetic is done in a wider type, hence the cast back to 16 bits.
            crc = static_cast<uint16_t>((crc & 1u) != 0 ? (crc >> 1) ^ 0x8408u : crc >> 1);
        }
    }
    return crc;
}

// Hashes the data in one call and writes the digest in lower-case hex, the form that ExpectResult
// compares with.
std::string OpenSslHex(const EVP_MD* type, const std::vector<uint8_t>& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, type, nullptr) != 1) {
        throw std::runtime_error("EVP_Digest failed");
    }
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits and the closing NUL that snprintf adds. The format %02x keeps a leading zero:
        // byte 0x0a becomes "0a", without which the text would be too short.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

// The result text the engine should give: upper-case for the CRCs, lower-case for the others.
std::string ExpectedText(int32_t method, const std::vector<uint8_t>& data) {
    // Only the CRC cases use this buffer; the longest is eight digits and a NUL. It is returned as
    // a std::string, so a copy leaves the function, not a pointer to the array.
    char text[16];
    switch (method) {
        case SW_METHOD_CRC16:
            // A CRC is a number, so the width in the format is needed to keep its leading zeros:
            // 0x0F becomes "000F".
            std::snprintf(text, sizeof text, "%04X", ReferenceCrc16(data));
            return text;
        case SW_METHOD_CRC32:
            std::snprintf(text, sizeof text, "%08X", ReferenceCrc32(data));
            return text;
        case SW_METHOD_MD5:
            return OpenSslHex(EVP_md5(), data);
        case SW_METHOD_SHA1:
            return OpenSslHex(EVP_sha1(), data);
        case SW_METHOD_SHA256:
            return OpenSslHex(EVP_sha256(), data);
        case SW_METHOD_SHA512:
            return OpenSslHex(EVP_sha512(), data);
        // SW_METHOD_BLAKE2B ends up here too, as there is no reference for it in this function.
        // The exception makes a test that asks for one fail clearly.
        default:
            throw std::invalid_argument("unknown method");
    }
}

// CRC texts must match exactly (the output shows them upper-case); digests of OpenSSL are
// compared without regard to case.
void ExpectResult(int32_t method, const std::string& actual, const std::string& expected) {
    if (method == SW_METHOD_CRC16 || method == SW_METHOD_CRC32) {
        EXPECT_EQ(actual, expected);
    } else {
        // Only the actual text needs lowering, since OpenSslHex already writes lower-case.
        EXPECT_EQ(Lower(actual), expected);
    }
}

// There is no default case, so a compiler can warn when Kind gets a new value without a name here.
// The last return is for values outside the enumeration.
const char* KindName(HashOutcome::Kind kind) {
    switch (kind) {
        case HashOutcome::Kind::Hashed:
            return "Hashed";
        case HashOutcome::Kind::OpenFailed:
            return "OpenFailed";
        case HashOutcome::Kind::ReadFailed:
            return "ReadFailed";
        case HashOutcome::Kind::NotHashed:
            return "NotHashed";
    }
    return "?";
}

// The outcome is held by value: the callback gets only a reference, and the tests look at it after
// the runner is gone.
struct Delivered {
    std::size_t index;
    HashOutcome outcome;
};

// The deliveries stay in the order the calls came in and are not sorted by index, so a test can
// see a wrong order.
struct RunResult {
    bool finished = false;
    std::vector<Delivered> delivered;
};

// Makes a new runner for each call, so no state passes from one run to the next. The callback
// writes to a local by reference, which relies on Run making all its calls before it returns.
RunResult RunAll(const RunnerSettings& settings, const std::vector<HashRequest>& requests) {
    RunResult result;
    HashRunner runner(settings);
    result.finished = runner.Run(requests, [&result](std::size_t index, const HashOutcome& o) {
        result.delivered.push_back(Delivered{index, o});
    });
    return result;
}

// Checks the references themselves against the published check values for the digits 1 to 9, so
// that a mismatch in the runner tests below points to the engine or the runner. The empty CRC-32
// also shows that leading zeros are kept.
TEST(CrcReference, CheckValues) {
    const std::vector<uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(ExpectedText(SW_METHOD_CRC32, digits), "CBF43926");
    EXPECT_EQ(ExpectedText(SW_METHOD_CRC16, digits), "6F91");
    EXPECT_EQ(ExpectedText(SW_METHOD_CRC32, {}), "00000000");
    EXPECT_EQ(ExpectedText(SW_METHOD_CRC16, {}), "FFFF");
    EXPECT_EQ(ExpectedText(SW_METHOD_MD5, {}), kMd5);
}

struct MethodCase {
    std::string label;
    int32_t method;
};

void PrintTo(const MethodCase& c, std::ostream* out) {
    *out << c.label;
}

// BLAKE2B is not in the list because ExpectedText has no reference for it and would throw.
const MethodCase kMethodCases[] = {
    {"Crc16", SW_METHOD_CRC16}, {"Crc32", SW_METHOD_CRC32},   {"Md5", SW_METHOD_MD5},
    {"Sha1", SW_METHOD_SHA1},   {"Sha256", SW_METHOD_SHA256}, {"Sha512", SW_METHOD_SHA512},
};

// Request `i` of `contents`, written as its own file.
std::vector<HashRequest> WriteAll(const TempDir& dir,
                                  const std::vector<std::vector<uint8_t>>& contents,
                                  int32_t method) {
    std::vector<HashRequest> requests;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // The request's place in the list ties it to its content: request 3 reads file3, which
        // holds contents[3]. The directory has to stay alive until the run is over.
        requests.push_back(HashRequest{dir.Write("file" + std::to_string(i), contents[i]), method});
    }
    return requests;
}

void ExpectAllHashedInOrder(const RunResult& result, const std::vector<HashRequest>& requests,
                            const std::vector<std::vector<uint8_t>>& contents) {
    EXPECT_TRUE(result.finished);
    // Has to be an ASSERT: with fewer deliveries the loop below would read past the end. It leaves
    // only this helper, not the test that called it.
    ASSERT_EQ(result.delivered.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Delivered& got = result.delivered[i];
        SCOPED_TRACE(testing::Message()
                     << "request " << i << ", " << contents[i].size() << " bytes");
        ASSERT_EQ(got.index, i) << "delivered out of order";
        // The kind is checked before the text, because for a failure the text is the reason and
        // not a digest; it is shown in the message.
        ASSERT_EQ(got.outcome.kind, HashOutcome::Kind::Hashed)
            << KindName(got.outcome.kind) << ": " << got.outcome.text;
        ExpectResult(requests[i].method, got.outcome.text,
                     ExpectedText(requests[i].method, contents[i]));
    }
}

class HashRunnerResults : public testing::TestWithParam<MethodCase> {};

// More files than the runner keeps in flight, of sizes that make later ones end before earlier
// ones: empty, a byte, around the engine's 16 KiB blocks, a few hundred KiB.
TEST_P(HashRunnerResults, EqualReferenceDigestsInRequestOrder) {
    const std::size_t sizes[] = {70000,  0,    1,    20000, 1000,   1024, 1025,  300000, 5,
                                 150000, 4097, 1023, 70000, 100000, 2048, 65543, 3,      90001};
    TempDir dir;
    std::vector<std::vector<uint8_t>> contents;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        // The seed depends on the index, so files of equal size still differ. The two files of
        // 70000 bytes, at 0 and 12, get the seeds 1000 and 1012, and a swap of their results would
        // show.
        contents.push_back(RandomBytes(sizes[i], static_cast<uint32_t>(1000 + i)));
    }
    const std::vector<HashRequest> requests = WriteAll(dir, contents, GetParam().method);
    ExpectAllHashedInOrder(RunAll(RunnerSettings{}, requests), requests, contents);
}

INSTANTIATE_TEST_SUITE_P(Methods, HashRunnerResults, testing::ValuesIn(kMethodCases),
                         [](const auto& info) { return info.param.label; });

// Hundreds of small files, each run ending about as soon as it starts: every lane is used again
// and again, and no result is taken for another's.
TEST(HashRunnerOrder, ManySmallFilesKeepTheirOrder) {
    TempDir dir;
    std::mt19937 random(77);
    std::vector<std::vector<uint8_t>> contents;
    for (uint32_t i = 0; i < 400; ++i) {
        // One generator with a fixed seed picks sizes from 0 to 4999; the content comes from a
        // separate seed for each file. Both are the same on each run.
        contents.push_back(RandomBytes(random() % 5000, 5000 + i));
    }
    const std::vector<HashRequest> requests = WriteAll(dir, contents, SW_METHOD_SHA1);
    ExpectAllHashedInOrder(RunAll(RunnerSettings{}, requests), requests, contents);
}

TEST(HashRunnerOrder, EmptyListDeliversNothing) {
    // No requests still counts as a finished run, not as a stopped one.
    const RunResult result = RunAll(RunnerSettings{}, {});
    EXPECT_TRUE(result.finished);
    EXPECT_TRUE(result.delivered.empty());
}

// Inputs that cannot be opened take their place in the order; the rest, of several methods,
// still come out right.
TEST(HashRunnerFailures, UnopenableInputsReportWhyInTheirPlace) {
    TempDir dir;
    const std::vector<uint8_t> large = RandomBytes(50000, 7);
    const std::vector<uint8_t> small = RandomBytes(100, 8);
    const std::vector<uint8_t> larger = RandomBytes(80000, 9);
    const std::string largePath = dir.Write("large", large);
    const std::string smallPath = dir.Write("small", small);
    const std::string largerPath = dir.Write("larger", larger);
    const std::string folder = dir.path() + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.path() + "/socket";
    const testsupport::BoundSocket socketAtPath(socketPath);
    ASSERT_TRUE(socketAtPath.valid());
    const std::string unreadable = dir.Write("unreadable", small);
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);

    struct Expected {
        HashRequest request;
        HashOutcome::Kind kind;
        int error;                         // for OpenFailed
        const std::vector<uint8_t>* data;  // for Hashed
    };
    using Kind = HashOutcome::Kind;
    std::vector<Expected> expected = {
        {{largePath, SW_METHOD_SHA256}, Kind::Hashed, 0, &large},
        {{dir.path() + "/absent", SW_METHOD_SHA256}, Kind::OpenFailed, ENOENT, nullptr},
        {{smallPath, SW_METHOD_MD5}, Kind::Hashed, 0, &small},
        {{folder, SW_METHOD_SHA1}, Kind::OpenFailed, EISDIR, nullptr},
        {{smallPath + "/x", SW_METHOD_CRC32}, Kind::OpenFailed, ENOTDIR, nullptr},
        {{largerPath, SW_METHOD_CRC16}, Kind::Hashed, 0, &larger},
        {{largePath, SW_METHOD_SHA512}, Kind::Hashed, 0, &large},
        {{fifo, SW_METHOD_MD5}, Kind::OpenFailed, 0, nullptr},
        {{smallPath, SW_METHOD_CRC32}, Kind::Hashed, 0, &small},
        {{dir.path() + "/absent/deeper", SW_METHOD_MD5}, Kind::OpenFailed, ENOENT, nullptr},
        {{socketPath, SW_METHOD_MD5}, Kind::OpenFailed, ENXIO, nullptr},
        {{"/dev/null", SW_METHOD_SHA1}, Kind::OpenFailed, 0, nullptr},
        {{dir.path() + "/" + std::string(300, 'n'), SW_METHOD_MD5},
         Kind::OpenFailed,
         ENAMETOOLONG,
         nullptr},
    };
    std::vector<HashRequest> requests;
    for (const Expected& e : expected) {
        requests.push_back(e.request);
    }
    if (geteuid() != 0) {  // root reads whatever it likes
        expected.push_back({{unreadable, SW_METHOD_MD5}, Kind::OpenFailed, EACCES, nullptr});
        requests.push_back(expected.back().request);
    }
    const RunResult result = RunAll(RunnerSettings{}, requests);
    EXPECT_TRUE(result.finished);
    ASSERT_EQ(result.delivered.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Expected& e = expected[i];
        const Delivered& got = result.delivered[i];
        SCOPED_TRACE(testing::Message() << "request " << i << " " << e.request.path);
        ASSERT_EQ(got.index, i) << "delivered out of order";
        ASSERT_EQ(got.outcome.kind, e.kind)
            << KindName(got.outcome.kind) << ": " << got.outcome.text;
        if (e.kind == Kind::Hashed) {
            ExpectResult(e.request.method, got.outcome.text,
                         ExpectedText(e.request.method, *e.data));
        } else {
            EXPECT_EQ(got.outcome.error, e.error);
            if (e.error != 0) {
                EXPECT_EQ(got.outcome.text, std::strerror(e.error));
            } else {
                EXPECT_EQ(got.outcome.text, "not a regular file");
            }
        }
    }
}

// Settings under which no disk counts as rotating, whatever this machine's disks are: runs go
// side by side.
RunnerSettings NoSpinningDisks(const TempDir& dir) {
    RunnerSettings settings;
    settings.sysfsRoot = dir.path() + "/no-sysfs";
    return settings;
}

// A stand-in for sysfs in which the device of `dir` is a disk, or a partition of one, whose
// queue says whether it rotates.
class StandInSysfs {
public:
    enum class Shape { Disk, Partition };

    StandInSysfs(const TempDir& dir, Shape shape, const char* rotational)
        : root_(dir.path() + "/sys") {
        struct stat info {};
        if (stat(dir.path().c_str(), &info) != 0) {
            throw std::runtime_error("stat of the test folder failed");
        }
        const std::string disk = root_ + "/devices/vdz";
        const std::string device = shape == Shape::Disk ? disk : disk + "/vdz1";
        std::filesystem::create_directories(disk + "/queue");
        std::filesystem::create_directories(device);
        std::ofstream(disk + "/queue/rotational") << rotational << "\n";
        if (shape == Shape::Partition) {
            std::ofstream(device + "/partition") << "1\n";
        }
        std::filesystem::create_directories(root_ + "/dev/block");
        std::filesystem::create_directory_symlink(
            shape == Shape::Disk ? "../../devices/vdz" : "../../devices/vdz/vdz1",
            root_ + "/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                std::to_string(minor(info.st_dev)));
        device_ = info.st_dev;
    }

    const std::string& root() const { return root_; }
    dev_t device() const { return device_; }

private:
    std::string root_;
    dev_t device_ = 0;
};

struct DiskCase {
    const char* label;
    StandInSysfs::Shape shape;
    const char* rotational;
    bool spinning;
};

void PrintTo(const DiskCase& c, std::ostream* out) {
    *out << c.label;
}

class SpinningDiskLookup : public testing::TestWithParam<DiskCase> {};

// A partition has no queue of its own and takes its disk's answer.
TEST_P(SpinningDiskLookup, FollowsTheDeviceToItsQueue) {
    TempDir dir;
    const StandInSysfs sysfs(dir, GetParam().shape, GetParam().rotational);
    checksums::SpinningDisks disks(sysfs.root());
    EXPECT_EQ(disks.Holds(sysfs.device()), GetParam().spinning);
    EXPECT_FALSE(disks.Holds(makedev(4095, 4095))) << "a device sysfs does not know";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SpinningDiskLookup,
    testing::Values(DiskCase{"RotatingDisk", StandInSysfs::Shape::Disk, "1", true},
                    DiskCase{"SolidDisk", StandInSysfs::Shape::Disk, "0", false},
                    DiskCase{"PartitionOfRotatingDisk", StandInSysfs::Shape::Partition, "1", true},
                    DiskCase{"PartitionOfSolidDisk", StandInSysfs::Shape::Partition, "0", false}),
    [](const auto& info) { return std::string(info.param.label); });

// A long file in the page cache costs no seek, on whatever disk: it need not be read alone.
// Dropped from the cache, it does, on a rotating disk; where the cache cannot drop it (tmpfs)
// the second half has nothing to show. A short file is never read alone.
TEST(SpinningDiskLookup, AFileInThePageCacheNeedNotBeReadAlone) {
    TempDir dir;
    const std::string path = dir.path() + "/cached";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(checksums::SpinningDisks::kLongReadBytes + 100, 'x');
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(diskfacts::AllPagesCached(path.c_str(), info.st_size));
    EXPECT_TRUE(diskfacts::AllPagesCached(path.c_str(), 0)) << "an empty file";
    EXPECT_FALSE(diskfacts::AllPagesCached((dir.path() + "/none").c_str(), 1));

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    if (diskfacts::AllPagesCached(path.c_str(), info.st_size)) {
        GTEST_SKIP() << "this file system keeps the file in memory";
    }
    checksums::SpinningDisks disks;  // the machine's own sysfs
    EXPECT_EQ(disks.MustReadAlone(path.c_str(), info), disks.Holds(info.st_dev));
    struct stat shortFile = info;
    shortFile.st_size = checksums::SpinningDisks::kLongReadBytes - 1;
    EXPECT_FALSE(disks.MustReadAlone(path.c_str(), shortFile));
}

// Counts the runs open at once (from their start notice to their closing one), as the engine
// tells them.
class OpenRuns {
public:
    void Hear(int32_t kind) {
        std::lock_guard guard(lock_);
        if (kind == SW_PROGRESS_START) {
            most_ = std::max(most_, ++open_);
        } else if (kind == SW_PROGRESS_DONE || kind == SW_PROGRESS_CANCELLED ||
                   kind == SW_PROGRESS_FAILED) {
            --open_;
        }
        changed_.notify_all();
    }
    // Waits until another run than the one calling opens, or `limit` passes.
    void WaitForAnotherOpen(std::chrono::milliseconds limit) {
        std::unique_lock lock(lock_);
        changed_.wait_for(lock, limit, [this] { return open_ > 1; });
    }
    int most() const {
        std::lock_guard guard(lock_);
        return most_;
    }
    // A notice watcher that counts the runs and holds the first run's start a while, so that a
    // second run started beside it would be open at the same time.
    std::function<void(std::size_t, int32_t)> HoldingTheFirstStart() {
        return [this](std::size_t index, int32_t kind) {
            Hear(kind);
            if (index == 0 && kind == SW_PROGRESS_START) {
                WaitForAnotherOpen(std::chrono::milliseconds(500));
            }
        };
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    int open_ = 0;
    int most_ = 0;
};

// Results of many small files with failures among them come in list order, however many runs
// end out of turn beside each other.
TEST(HashRunnerOrder, ManyRunsInFlightKeepListOrderAroundFailures) {
    TempDir dir;
    std::mt19937 random(91);
    std::vector<HashRequest> requests;
    std::vector<std::vector<uint8_t>> contents;
    for (uint32_t i = 0; i < 600; ++i) {
        contents.push_back(RandomBytes(random() % 70000, 9000 + i));
        requests.push_back(HashRequest{dir.Write("f" + std::to_string(i), contents.back()),
                                       i % 3 == 0 ? SW_METHOD_SHA256 : SW_METHOD_CRC32});
    }
    for (std::size_t i = 7; i < requests.size(); i += 97) {
        requests[i].path = dir.path() + "/absent" + std::to_string(i);
    }
    RunnerSettings settings = NoSpinningDisks(dir);
    settings.runsInFlight = 48;
    const RunResult result = RunAll(settings, requests);
    EXPECT_TRUE(result.finished);
    ASSERT_EQ(result.delivered.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Delivered& got = result.delivered[i];
        SCOPED_TRACE(testing::Message() << "request " << i);
        ASSERT_EQ(got.index, i) << "delivered out of order";
        if (i >= 7 && (i - 7) % 97 == 0) {
            EXPECT_EQ(got.outcome.kind, HashOutcome::Kind::OpenFailed);
            EXPECT_EQ(got.outcome.error, ENOENT);
            continue;
        }
        ASSERT_EQ(got.outcome.kind, HashOutcome::Kind::Hashed) << got.outcome.text;
        ExpectResult(requests[i].method, got.outcome.text,
                     ExpectedText(requests[i].method, contents[i]));
    }
}

// On a rotating disk (or a partition of one) files are read one at a time, in their order. The
// first run holds its start notice until a second run opens beside it (or half a second
// passes), so that a runner that read them side by side is caught at it.
TEST(HashRunnerSpinningDisk, ReadsOneFileAtATime) {
    for (const StandInSysfs::Shape shape :
         {StandInSysfs::Shape::Disk, StandInSysfs::Shape::Partition}) {
        TempDir dir;
        const StandInSysfs sysfs(dir, shape, "1");
        std::vector<std::vector<uint8_t>> contents;
        for (uint32_t i = 0; i < 24; ++i) {
            contents.push_back(RandomBytes(300000 + 1000 * i, 300 + i));
        }
        const std::vector<HashRequest> requests = WriteAll(dir, contents, SW_METHOD_MD5);
        OpenRuns open;
        RunnerSettings settings;
        settings.sysfsRoot = sysfs.root();
        settings.watchNotice = open.HoldingTheFirstStart();
        ExpectAllHashedInOrder(RunAll(settings, requests), requests, contents);
        EXPECT_EQ(open.most(), 1) << "runs overlapped on a rotating disk";
    }
}

// A file that starts while nothing else runs is read alone anyway: whether it must be (the
// page-cache look) is asked only once a next file wants to start beside it, and that next file
// then waits. A lone file is never looked at; of a list, every file but the last, each while it
// runs.
TEST(HashRunnerSpinningDisk, LooksAtAFileOnlyWhenAnotherWantsToStartBesideIt) {
    for (const uint32_t count : {1U, 3U}) {
        SCOPED_TRACE(testing::Message() << count << " files");
        TempDir dir;
        const StandInSysfs sysfs(dir, StandInSysfs::Shape::Disk, "1");
        std::vector<std::vector<uint8_t>> contents;
        for (uint32_t i = 0; i < count; ++i) {
            contents.push_back(RandomBytes(200000 + 1000 * i, 700 + i));
        }
        const std::vector<HashRequest> requests = WriteAll(dir, contents, SW_METHOD_SHA256);
        OpenRuns open;
        std::vector<std::string> looks;
        RunnerSettings settings;
        settings.sysfsRoot = sysfs.root();
        settings.watchLook = [&looks](const std::string& path) { looks.push_back(path); };
        settings.watchNotice = open.HoldingTheFirstStart();
        ExpectAllHashedInOrder(RunAll(settings, requests), requests, contents);
        EXPECT_EQ(open.most(), 1) << "runs overlapped on a rotating disk";
        std::vector<std::string> expected;
        for (uint32_t i = 0; i + 1 < count; ++i) {
            expected.push_back(requests[i].path);
        }
        EXPECT_EQ(looks, expected);
    }
}

// Requests come from the source as the work goes on, never more than the look-ahead before the
// next delivery; pass-through requests keep their place; a stop from a delivery ends the run.
TEST(HashRunnerSource, TakesRequestsAsItGoesAndStopsWhenAsked) {
    TempDir dir;
    const std::string small = dir.Write("small", RandomBytes(10, 21));
    const std::string large = dir.Write("large", RandomBytes(5000, 22));
    std::vector<HashRequest> requests;
    for (int i = 0; i < 40; ++i) {
        // The pass-through test comes first, so 31, which fits both conditions, passes through.
        // Pass-through falls on 3, 10, 17, 24, 31 and 38, with large and small files between them,
        // so quick and slower results are mixed.
        requests.push_back(i % 7 == 3   ? HashRequest{{}, 0, true}
                           : i % 5 == 1 ? HashRequest{large, SW_METHOD_MD5}
                                        : HashRequest{small, SW_METHOD_CRC32});
    }
    // A stop at 17 comes from the delivery of index 16, a large file. Index 17 is a pass-through
    // with nothing to wait for, just the kind that could slip out after the stop. With 0 the
    // condition index + 1 == stopAt is never true.
    for (const std::size_t stopAt : {std::size_t{0}, std::size_t{17}}) {  // 0: no stop
        SCOPED_TRACE(testing::Message() << "stop at " << stopAt);
        RunnerSettings settings;
        settings.lookAhead = 3;
        HashRunner runner(settings);
        std::size_t taken = 0;
        std::size_t mostAhead = 0;
        std::vector<std::size_t> delivered;
        const HashRunner::End end = runner.Run(
            [&](HashRequest& request) {
                // Returning false tells the runner that there are no more requests.
                if (taken == requests.size()) {
                    return false;
                }
                // Counts the requests taken but not yet delivered, before this one is added. With
                // 5 taken and 3 delivered it is 2, and this request makes 3, the look-ahead; so
                // the largest value seen has to stay below 3. Both callbacks use these variables
                // without a lock, which needs the runner to call them one at a time.
                mostAhead = std::max(mostAhead, taken - delivered.size());
                request = requests[taken++];
                return true;
            },
            [&](std::size_t index, const HashOutcome& outcome) {
                const HashRequest& request = requests[index];
                EXPECT_EQ(outcome.kind, request.passThrough ? HashOutcome::Kind::NotHashed
                                                            : HashOutcome::Kind::Hashed)
                    << index;
                delivered.push_back(index);
                if (index + 1 == stopAt) {
                    // Called from inside a delivery, so the runner has to cope with being stopped
                    // while it is in the middle of handing out a result.
                    runner.Stop();
                }
            });
        EXPECT_EQ(end, stopAt == 0 ? HashRunner::End::Finished : HashRunner::End::Stopped);
        // After a stop at 17 exactly the indexes 0 to 16 are out: the delivery that asked for the
        // stop counts, and none follows it.
        ASSERT_EQ(delivered.size(), stopAt == 0 ? requests.size() : stopAt);
        for (std::size_t i = 0; i < delivered.size(); ++i) {
            EXPECT_EQ(delivered[i], i);
        }
        EXPECT_LT(mostAhead, 3u);
    }
}

// A progress line drawn into a string instead of on a terminal. `onDraw` is called with all that
// was drawn so far, on the thread that draws: the runner's own.
class CapturedProgress {
public:
    // fopencookie makes a FILE whose output goes to Write, with this object as the cookie. The
    // progress line can then draw as it would on a real stream.
    explicit CapturedProgress(std::function<void(const std::string&)> onDraw)
        : onDraw_(std::move(onDraw)),
          file_(fopencookie(this, "w", cookie_io_functions_t{nullptr, &Write, nullptr, nullptr})),
          line_(file_.get()) {}
    // The stream keeps the address of this object and the line keeps the stream, so a copy would
    // still draw into the first one.
    CapturedProgress(const CapturedProgress&) = delete;
    CapturedProgress& operator=(const CapturedProgress&) = delete;

    ProgressLine* line() { return &line_; }

private:
    static ssize_t Write(void* cookie, const char* data, std::size_t size) {
        auto* self = static_cast<CapturedProgress*>(cookie);
        // Keeps all output rather than the latest piece. One drawing may arrive in several writes,
        // and a text split between two of them is still found. The text is added before the
        // callback runs, so the callback sees it.
        self->drawn_.append(data, size);
        self->onDraw_(self->drawn_);
        // Reports all bytes as taken; a smaller number would count as a write error on the stream.
        return static_cast<ssize_t>(size);
    }
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // The order of the members matters. Closing the stream flushes it and may call Write once
    // more, so the callback and the text have to be declared before file_ to be destroyed after
    // it.
    std::function<void(const std::string&)> onDraw_;
    std::string drawn_;
    std::unique_ptr<std::FILE, Close> file_;
    ProgressLine line_;  // destroyed first: it erases itself through file_
};

// Presses Ctrl+C (once) when the progress line has shown `text`.
std::function<void(const std::string&)> CtrlCOnceShown(std::string text) {
    // The drawn text only grows, so once the words are in it they are found on each later draw;
    // the flag keeps the signal to one. The lambda is mutable because it changes its own copy of
    // the flag.
    return [text = std::move(text), pressed = false](const std::string& drawn) mutable {
        if (!pressed && drawn.find(text) != std::string::npos) {
            pressed = true;
            // std::raise runs the handler on this thread before it returns. A handler must be
            // installed by then, or the default action of SIGINT ends the test program.
            std::raise(SIGINT);
        }
    };
}

std::string SparseFile(const TempDir& dir) {
    const std::string path = dir.path() + "/sparse";
    // Makes the file 64 GiB long without writing to it; the holes read as zeros. Hashing that much
    // takes long enough for a cancel to arrive in the middle.
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    // off_t is wider than int on the platforms this needs, and the shift is done in that type: 64
    // << 30 would overflow an int.
    if (fd < 0 || ftruncate(fd, off_t{64} << 30) != 0) {  // holes only: no disk used
        throw std::runtime_error(std::string("sparse file: ") + std::strerror(errno));
    }
    close(fd);
    return path;
}

// Last in the file: they leave SIGINT handled by the runner's handler.
TEST(HashRunnerCtrlC, CancelsTheRunAndDeliversNothingAfter) {
    TempDir dir;
    const std::vector<uint8_t> before = RandomBytes(100, 11);
    const std::vector<uint8_t> after = RandomBytes(200, 12);
    const std::string beforePath = dir.Write("before", before);
    const std::string sparsePath = SparseFile(dir);
    const std::string afterPath = dir.Write("after", after);
    // The last file is tiny and may be hashed long before the sparse one. It must still not be
    // delivered, because its turn comes after a request that never finishes.
    const std::vector<HashRequest> requests = {{beforePath, SW_METHOD_SHA512},
                                               {sparsePath, SW_METHOD_SHA512},
                                               {afterPath, SW_METHOD_SHA512}};
    // Both calls come before the run: the handler has to be in place when the signal is raised,
    // and a request left from earlier would stop the run at once.
    InstallInterruptHandler();
    ClearInterrupt();
    // The line shows the 64 GiB file once it is the next to be delivered, the first file's
    // result out: Ctrl+C is pressed then, while the run goes on.
    CapturedProgress progress(CtrlCOnceShown("sparse"));
    RunnerSettings settings;
    // The settings hold only a pointer, so progress has to outlive the runner. It is declared
    // first and therefore destroyed last.
    settings.progress = progress.line();
    std::vector<std::size_t> delivered;
    HashRunner runner(settings);
    const auto start = std::chrono::steady_clock::now();
    const bool finished = runner.Run(
        requests, [&](std::size_t index, const HashOutcome&) { delivered.push_back(index); });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Read before it is cleared, to show that the signal really came; a run that ended early for
    // another reason would otherwise pass. It is cleared before the checks, so that the run
    // further down starts without it.
    const bool requested = InterruptRequested();
    ClearInterrupt();

    EXPECT_TRUE(requested);
    EXPECT_FALSE(finished);
    EXPECT_LT(elapsed, kPatience) << "the 64 GiB run was not cancelled";
    EXPECT_EQ(delivered, std::vector<std::size_t>{0});

    // With the request forgotten, a runner works again.
    const RunResult again = RunAll(RunnerSettings{}, {{afterPath, SW_METHOD_SHA512}});
    EXPECT_TRUE(again.finished);
    ASSERT_EQ(again.delivered.size(), 1u);
    EXPECT_EQ(again.delivered[0].outcome.kind, HashOutcome::Kind::Hashed);
    ExpectResult(SW_METHOD_SHA512, again.delivered[0].outcome.text,
                 ExpectedText(SW_METHOD_SHA512, after));
}

// Ctrl+C with two runs going and two waiting in the engine's queue, none of which would end for
// minutes: the waiting ones are withdrawn, the running ones stopped, and Run returns.
TEST(HashRunnerCtrlC, WithdrawsWaitingRunsAndStopsRunningOnes) {
    TempDir dir;
    const std::vector<HashRequest> requests(4, HashRequest{SparseFile(dir), SW_METHOD_SHA512});
    InstallInterruptHandler();
    ClearInterrupt();
    // "(+": another file is being read beside the first.
    CapturedProgress progress(CtrlCOnceShown("(+"));
    RunnerSettings settings = NoSpinningDisks(dir);
    settings.progress = progress.line();
    HashRunner runner(settings);
    const auto start = std::chrono::steady_clock::now();
    const bool finished = runner.Run(
        requests, [](std::size_t, const HashOutcome&) { ADD_FAILURE() << "nothing is delivered"; });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const bool requested = InterruptRequested();
    ClearInterrupt();
    EXPECT_TRUE(requested);
    EXPECT_FALSE(finished);
    EXPECT_LT(elapsed, kPatience) << "a run was left going";
}

// As many files as the engine hashes at once (up to four) are read side by side: Ctrl+C is
// pressed once that many runs are open together, and every one of them is stopped.
TEST(HashRunnerCtrlC, StopsAsManyRunsAsGoSideBySide) {
    const int wanted = std::min(IO_Concurrency(), 4);
    if (wanted < 2) {
        GTEST_SKIP() << "the engine hashes one file at a time here";
    }
    TempDir dir;
    const std::vector<HashRequest> requests(static_cast<std::size_t>(wanted) + 2,
                                            HashRequest{SparseFile(dir), SW_METHOD_SHA512});
    InstallInterruptHandler();
    ClearInterrupt();
    OpenRuns open;
    RunnerSettings settings = NoSpinningDisks(dir);
    settings.watchNotice = [&open, wanted](std::size_t, int32_t kind) {
        open.Hear(kind);
        if (kind == SW_PROGRESS_START && open.most() == wanted) {
            std::raise(SIGINT);
        }
    };
    HashRunner runner(settings);
    const bool finished = runner.Run(
        requests, [](std::size_t, const HashOutcome&) { ADD_FAILURE() << "nothing is delivered"; });
    const bool requested = InterruptRequested();
    ClearInterrupt();
    EXPECT_TRUE(requested);
    EXPECT_FALSE(finished);
    EXPECT_GE(open.most(), wanted);
}

}  // namespace
// The core takes the digest classes from the engine's static archive for standard input; the
// engine itself must still be the shared library's, not a second copy linked in from there.
TEST(EngineLinking, ExportsComeFromTheSharedLibrary) {
    for (void* exported :
         {reinterpret_cast<void*>(&IO_Initialize), reinterpret_cast<void*>(&HashCalc)}) {
        Dl_info info{};
        ASSERT_NE(dladdr(exported, &info), 0);
        EXPECT_NE(std::string(info.dli_fname).find("libsumworks.so"), std::string::npos)
            << info.dli_fname;
    }
}

}  // namespace cli
