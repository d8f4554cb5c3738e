// sumwise-cli as users run it: its output against the coreutils *sum tools on the same files,
// checksum files of every form it reads, its usage errors, and Ctrl+C on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exec_in.h"
#include "file_trees.h"
#include "patience.h"

namespace {

namespace fs = std::filesystem;
using testsupport::kPatience;

struct Finished {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    long maxKilobytes = 0;  // the most memory the process held
};

// While one lives, a write to a pipe whose reader has gone fails with EPIPE instead of ending
// the test. Made after the fork: the child keeps the usual SIGPIPE.
class IgnoredSigpipe {
public:
    IgnoredSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~IgnoredSigpipe() { sigaction(SIGPIPE, &saved_, nullptr); }
    IgnoredSigpipe(const IgnoredSigpipe&) = delete;
    IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;

private:
    struct sigaction saved_ {};
};

// Reads all of both pipes, feeding `input` to the child's standard input meanwhile; a child
// that ends before it has taken all of its input only stops the feeding.
void Drain(int outFd, int errFd, int inFd, const std::string& input, Finished& finished) {
    const IgnoredSigpipe ignored;
    std::size_t fed = 0;
    if (inFd >= 0 && input.empty()) {
        close(inFd);
        inFd = -1;
    }
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            continue;
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put = write(inFd, input.data() + fed, input.size() - fed);
            fed += put > 0 ? static_cast<std::size_t>(put) : 0;
            if (put < 0 || fed == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        for (int which = 0; which < 2; ++which) {
            int& fd = which == 0 ? outFd : errFd;
            if (fd < 0 || (fds[which].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char block[65536];
            const ssize_t got = read(fd, block, sizeof block);
            if (got <= 0) {
                close(fd);
                fd = -1;
            } else {
                (which == 0 ? finished.out : finished.err).append(block, static_cast<size_t>(got));
            }
        }
    }
}

// Fills the pipe whose write end is `fd`, then waits until its reader takes some of what it
// holds: the reader is then reading it. False when kPatience passes first.
bool FillAndWaitForReader(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    const int capacity = fcntl(fd, F_GETPIPE_SZ);
    if (flags < 0 || capacity <= 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    const std::string block(4096, 'x');
    bool taken = false;
    for (int written = 0;;) {
        const ssize_t put = write(fd, block.data(), block.size());
        if (put > 0) {
            written += static_cast<int>(put);
            // More than the pipe holds went in: the reader has taken some.
            taken = written > capacity;
            if (taken) {
                break;
            }
            continue;
        }
        if (put < 0 && errno == EAGAIN) {  // full: room comes when the reader takes some
            pollfd room{fd, POLLOUT, 0};
            taken = poll(&room, 1, static_cast<int>(kPatience.count())) == 1 &&
                    (room.revents & POLLOUT) != 0;
        }
        break;
    }
    return fcntl(fd, F_SETFL, flags) == 0 && taken;
}

int StatusOf(pid_t child, long* maxKilobytes = nullptr) {
    int raw = 0;
    rusage usage{};
    while (wait4(child, &raw, 0, &usage) < 0) {
    }
    if (maxKilobytes != nullptr) {
        *maxKilobytes = usage.ru_maxrss;
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// How the child's standard descriptors and environment are set up beyond the usual pipes.
struct Plumbing {
    bool closeInput = false;
    bool closeOutput = false;
    const char* outputFile = nullptr;      // e.g. /dev/full instead of a pipe
    std::vector<std::string> environment;  // NAME=VALUE added
    bool asNobody = false;                 // for the superuser, who reads every folder
};

// Runs `argv` in `folder` without a shell, so that names need no quoting.
Finished RunProgram(const std::vector<std::string>& argv, const fs::path& folder,
                    const std::string& input = std::string(), const Plumbing& plumbing = {}) {
    int out[2], err[2], in[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (plumbing.outputFile != nullptr) {
            const int file = open(plumbing.outputFile, O_WRONLY | O_CLOEXEC);
            dup2(file, 1);
        }
        if (plumbing.closeInput) {
            close(0);
        }
        if (plumbing.closeOutput) {
            close(1);
        }
        for (const std::string& setting : plumbing.environment) {
            putenv(const_cast<char*>(setting.c_str()));
        }
        constexpr uid_t kNobody = 65534;
        if (plumbing.asNobody && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(125);
        }
        testsupport::ExecIn(folder, argv);
    }
    close(out[1]);
    close(err[1]);
    close(in[0]);
    Finished finished;
    Drain(out[0], err[0], in[1], input, finished);
    finished.status = StatusOf(child, &finished.maxKilobytes);
    return finished;
}

std::vector<std::string> Concat(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The other tool's messages, as ours would word them.
std::string AsOurs(std::string text, const std::string& tool) {
    const std::pair<std::string, std::string> names[] = {
        {tool + ": ", "sumwise-cli: "}, {"'" + tool + " --help'", "'sumwise-cli --help'"}};
    for (const auto& [from, to] : names) {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;) {
            text.replace(at, from.size(), to);
            at += to.size();
        }
    }
    return text;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

const std::string kCli = SUMWISE_CLI;

// A folder of files whose names need care, one of them larger than the run-now limit so that
// it goes through the engine's queue.
class CliTool : public testing::Test {
protected:
    static void SetUpTestSuite() { MakeFolder(true); }
    static void MakeFolder(bool withLargeFile) {
        folder_ = fs::temp_directory_path() / ("sumwise-cli-test-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        const std::vector<std::pair<std::string, std::size_t>> files = {
            {"plain.txt", 1000},        {"sp ace", 0},
            {"ümlaut-日本.bin", 16384}, {"back\\slash", 16385},
            {"new\nline", 3},           {"cr\rname", 77},
            {"star*name", 5},           {"large.iso", (std::size_t{64} << 20) + 3},
        };
        unsigned seed = 1;
        for (const auto& [name, size] : files) {
            if (name == "large.iso" && !withLargeFile) {
                continue;
            }
            WriteFile(folder_ / name, RandomBytes(size, seed++));
            names_.push_back(name);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    static fs::path Folder() { return folder_; }
    static const std::vector<std::string>& Names() { return names_; }

    // Our run and the other tool's on the same arguments in the test folder: same output, same
    // status, same messages but for the program's name.
    static void ExpectSameAs(const std::string& tool, const std::vector<std::string>& ours,
                             const std::vector<std::string>& theirs, const std::string& input = {},
                             const Plumbing& plumbing = {}) {
        const Finished mine = RunProgram(Concat({kCli}, ours), Folder(), input, plumbing);
        const Finished reference = RunProgram(Concat({tool}, theirs), Folder(), input, plumbing);
        EXPECT_EQ(mine.out, reference.out);
        EXPECT_EQ(mine.status, reference.status);
        EXPECT_EQ(mine.err, AsOurs(reference.err, tool));
    }

    static inline fs::path folder_;
    static inline std::vector<std::string> names_;
};

// The same folder without its large file, for the tests that need no run through the queue.
class CliSmallFiles : public CliTool {
protected:
    static void SetUpTestSuite() { MakeFolder(false); }
};

struct ToolCase {
    const char* method;
    const char* tool;
};

void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.tool;
}

class CliSums : public CliTool, public testing::WithParamInterface<ToolCase> {};

TEST_P(CliSums, PlainAndTaggedLinesEqualTheCoreutilsTools) {
    const ToolCase& c = GetParam();
    ExpectSameAs(c.tool, Concat({"-a", c.method}, Names()), Names());
    ExpectSameAs(c.tool, Concat({"--algorithm", c.method, "--tag"}, Names()),
                 Concat({"--tag"}, Names()));
}

// Tagged lines with blanks around "=" or none, and OpenSSL's "TAG(NAME)= HASH", checked by each
// tool: the same reports and status, and the variants a tool refuses are refused alike.
class CliTaggedVariants : public CliSmallFiles, public testing::WithParamInterface<ToolCase> {};

TEST_P(CliTaggedVariants, AreCheckedLikeTheTool) {
    const ToolCase& c = GetParam();
    const std::string tagged = RunProgram({c.tool, "--tag", "plain.txt", "sp ace", "back\\slash",
                                           "new\nline", "star*name"},
                                          Folder())
                                   .out;
    using Change = std::pair<std::string, std::string>;
    std::vector<std::array<Change, 2>> variants = {
        {Change{" (", "("}, Change{") = ", ")= "}},  // OpenSSL's
        {Change{") = ", ")  = "}, Change{}},
        {Change{") = ", ") =  "}, Change{}},
        {Change{") = ", ")="}, Change{}},
        {Change{") = ", ")\t=\t"}, Change{}},
        {Change{"\n", " \n"}, Change{}},  // a blank after the hash: refused
    };
    // Refused by md5sum and sha*sum. b2sum takes any one character after its tag for the blank
    // before "(", a quirk this reader does not copy.
    if (std::string(c.tool) != "b2sum") {
        variants.push_back({Change{" (", "  ("}, Change{}});
        variants.push_back({Change{" (", "\t("}, Change{}});
    }
    std::string list;
    for (const auto& variant : variants) {
        std::istringstream lines(tagged);
        for (std::string line; std::getline(lines, line);) {
            line += '\n';
            for (const auto& [from, to] : variant) {
                if (const std::size_t at = line.find(from);
                    !from.empty() && at != std::string::npos) {
                    line.replace(at, from.size(), to);
                }
            }
            list += line;
        }
    }
    WriteFile(Folder() / "variants.list", list);
    ExpectSameAs(c.tool, {"-a", c.method, "-w", "-c", "variants.list"},
                 {"-w", "-c", "variants.list"});
}

const ToolCase kTools[] = {{"md5", "md5sum"},        {"SHA-1", "sha1sum"},
                           {"sha224", "sha224sum"},  {"sha256", "sha256sum"},
                           {"SHA-384", "sha384sum"}, {"sha512", "sha512sum"},
                           {"blake2b", "b2sum"}};

INSTANTIATE_TEST_SUITE_P(Methods, CliSums, testing::ValuesIn(kTools),
                         [](const auto& info) { return std::string(info.param.tool); });
INSTANTIATE_TEST_SUITE_P(Methods, CliTaggedVariants, testing::ValuesIn(kTools),
                         [](const auto& info) { return std::string(info.param.tool); });

TEST_F(CliTool, DefaultMethodIsSha256AndStandardInputIsHashed) {
    const std::string input = RandomBytes(100000, 9);
    ExpectSameAs("sha256sum", {}, {}, input);
    ExpectSameAs("sha256sum", {"plain.txt", "-", "sp ace"}, {"plain.txt", "-", "sp ace"}, input);
}

TEST_F(CliTool, CrcLinesUseTheEnginesUpperCaseText) {
    WriteFile(Folder() / "digits", "123456789");
    const Finished crc32 = RunProgram({kCli, "-a", "crc32", "digits"}, Folder());
    EXPECT_EQ(crc32.out, "CBF43926  digits\n");
    const Finished crc16 = RunProgram({kCli, "-a", "CRC16", "--tag", "digits"}, Folder());
    EXPECT_EQ(crc16.out, "CRC16 (digits) = 6F91\n");
    EXPECT_EQ(crc16.status, 0);
    fs::remove(Folder() / "digits");  // a later test takes the name to be missing here
}

TEST_F(CliTool, UnreadableFilesAreNamedAndTheOthersStillPrinted) {
    fs::create_directories(Folder() / "a folder");
    const std::vector<std::string> args = {"plain.txt", "missing", "a folder", "large.iso"};
    const Finished mine = RunProgram(Concat({kCli}, args), Folder());
    const Finished reference = RunProgram(Concat({"sha256sum"}, args), Folder());
    EXPECT_EQ(mine.out, reference.out);
    EXPECT_EQ(mine.status, 1);
    EXPECT_EQ(reference.status, 1);
    EXPECT_NE(mine.err.find("sumwise-cli: missing: No such file or directory\n"), std::string::npos)
        << mine.err;
    EXPECT_NE(mine.err.find("sumwise-cli: 'a folder': Is a directory\n"), std::string::npos)
        << mine.err;
}

// Checksum files that sha256sum reads too: both must say and return the same.
struct CheckCase {
    const char* name;
    std::vector<std::string> options;
    std::string content;  // "@name" stands for the real SHA-256 line of that file ("@-": of input)
    std::string input = {};  // standard input of both runs
};

std::string Sha256Line(const std::string& name, const fs::path& folder,
                       const std::string& input = {}) {
    return RunProgram({"sha256sum", name}, folder, input).out;
}

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class CliChecks : public CliTool, public testing::WithParamInterface<CheckCase> {};

TEST_P(CliChecks, SameReportsAndStatusAsSha256sum) {
    const CheckCase& c = GetParam();
    std::string content;
    std::istringstream lines(c.content);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('@')) {
            std::string name = line.substr(1);
            if (const std::size_t at = name.find("<NL>"); at != std::string::npos) {
                name.replace(at, 4, "\n");
            }
            if (name.starts_with('!')) {  // binary marker and upper-case digits
                std::string line = Sha256Line(name.substr(1), Folder());
                std::transform(line.begin(), line.begin() + 64, line.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                content += line.replace(64, 2, " *");
                continue;
            }
            content += Sha256Line(name, Folder(), c.input);
        } else {
            content += line + "\n";
        }
    }
    if (std::string(c.name).find("Crlf") != std::string::npos) {
        for (std::size_t at = 0; (at = content.find('\n', at)) != std::string::npos; at += 2) {
            content.insert(at, "\r");
        }
    }
    WriteFile(Folder() / "list.sha256", content);
    // With -a, ours reads SHA-256 lines only, as sha256sum does, and names the method the same.
    ExpectSameAs("sha256sum", Concat(Concat({"-a", "sha256", "-c"}, c.options), {"list.sha256"}),
                 Concat(Concat({"-c"}, c.options), {"list.sha256"}), c.input);
}

// The SHA-256 of no bytes, which "sp ace" holds.
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Lines the tools leave out (empty, "#" first) among lines they count as improper.
const std::string kNoComments = "@plain.txt\n;x\n \t \n  # indented\n# a comment\n\n";

const std::string kMixed =
    "@plain.txt\n@large.iso\n@ümlaut-日本.bin\n@back\\slash\n@new<NL>line\n"
    "0000000000000000000000000000000000000000000000000000000000000000  sp ace\n"
    "1111111111111111111111111111111111111111111111111111111111111111  missing\n"
    "# a comment\n\nnot a checksum line\n";

INSTANTIATE_TEST_SUITE_P(
    Files, CliChecks,
    testing::Values(
        CheckCase{"AllGood", {}, "@plain.txt\n@large.iso\n@back\\slash\n@new<NL>line\n"},
        CheckCase{"BinaryMarkerAndUpperCase", {}, "@!star*name\n@!plain.txt\n"},
        CheckCase{"Crlf", {}, "@plain.txt\n@ümlaut-日本.bin\n"},
        CheckCase{"MismatchMissingAndImproper", {}, kMixed},
        CheckCase{"Quiet", {"--quiet"}, kMixed}, CheckCase{"Status", {"--status"}, kMixed},
        CheckCase{"Warn", {"-w"}, kMixed},
        CheckCase{"StrictWithOnlyAnImproperLine", {"--strict"}, "@plain.txt\nnonsense\n"},
        CheckCase{"ImproperLinesAloneDoNotFail", {}, "@plain.txt\nnonsense\n"},
        CheckCase{"IgnoreMissing", {"--ignore-missing"}, kMixed},
        CheckCase{"IgnoreMissingWithNothingVerified",
                  {"--ignore-missing"},
                  "1111111111111111111111111111111111111111111111111111111111111111  gone\n"},
        CheckCase{"NoProperLines", {}, "nothing here\n"},
        CheckCase{"IgnoreMissingWithOnlyAMismatch",
                  {"--ignore-missing"},
                  std::string(64, '0') + "  plain.txt\n" + std::string(64, '1') + "  gone\n"},
        CheckCase{"DashEntriesReadStandardInputOnce", {}, "@-\n@-\n", "from standard input\n"},
        CheckCase{"StrictCountsBlankSemicolonAndIndentedLines", {"--strict"}, kNoComments},
        CheckCase{"WarnNamesBlankSemicolonAndIndentedLines", {"-w"}, kNoComments},
        CheckCase{"LowerCaseTagIsImproper",
                  {"-w"},
                  "SHA256 (sp ace) = " + kEmpty + "\nsha256 (sp ace) = " + kEmpty + "\n"},
        CheckCase{"OneBlankOrTabAfterTwoSpacesIsImproper",
                  {"-w"},
                  "@plain.txt\n" + kEmpty + " sp ace\n" + kEmpty + "\tsp ace\n"},
        CheckCase{"TwoSpacesAfterOneBlankStartTheName", {}, kEmpty + " sp ace\n@plain.txt\n"},
        CheckCase{"TwoSpacesAfterATabStartTheName", {}, kEmpty + "\tsp ace\n@plain.txt\n"},
        CheckCase{"TabAndMarkerIsTheMarkerForm", {}, kEmpty + "\t*sp ace\n@plain.txt\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What b2sum writes, checked as b2sum checks it: a good, a changed and a missing file.
TEST_F(CliTool, B2sumListsAreCheckedLikeB2sumDoes) {
    const std::vector<std::string> listed = {"plain.txt", "back\\slash", "new\nline", "large.iso"};
    std::string lines = RunProgram(Concat({"b2sum"}, listed), Folder()).out;
    lines += std::string(128, '0') + "  sp ace\n" + std::string(128, '1') + "  missing\n";
    WriteFile(Folder() / "list.b2", lines);
    ExpectSameAs("b2sum", {"-a", "blake2b", "-c", "list.b2"}, {"-c", "list.b2"});
    const std::string tagged = RunProgram(Concat({"b2sum", "--tag"}, listed), Folder()).out;
    WriteFile(Folder() / "tagged.b2", tagged);
    ExpectSameAs("b2sum", {"-c", "tagged.b2"}, {"-c", "tagged.b2"});
}

// The first GNU line of a run fixes the separator for the lists after it too.
TEST_F(CliTool, SeparatorOfTheFirstListHoldsForTheNext) {
    WriteFile(Folder() / "one-blank.sha256", kEmpty + " sp ace\n");
    WriteFile(Folder() / "two-spaces.sha256", Sha256Line("plain.txt", Folder()));
    for (const auto& lists : {std::vector<std::string>{"one-blank.sha256", "two-spaces.sha256"},
                              std::vector<std::string>{"two-spaces.sha256", "one-blank.sha256"}}) {
        SCOPED_TRACE(lists.front());
        ExpectSameAs("sha256sum", Concat({"-a", "sha256", "-c"}, lists), Concat({"-c"}, lists));
    }
}

TEST_F(CliTool, TaggedLinesAreCheckedLikeSha256sumDoes) {
    const std::string tagged =
        RunProgram({"sha256sum", "--tag", "plain.txt", "sp ace"}, Folder()).out;
    WriteFile(Folder() / "tagged.sha256", tagged);
    ExpectSameAs("sha256sum", {"-c", "tagged.sha256"}, {"-c", "tagged.sha256"});
}

TEST_F(CliTool, ChecksumFilesOfOtherFormsAndMethods) {
    const fs::path sub = Folder() / "sub";
    fs::create_directories(sub);
    WriteFile(sub / "digits", "123456789");
    WriteFile(sub / "empty", "");
    struct Form {
        const char* file;
        std::string content;
        std::string out;
        int status;
    };
    const std::string signedText =
        "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n"
        "- # dash-escaped comment\n"
        "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225  digits\n"
        "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n=abcd\n"
        "-----END PGP SIGNATURE-----\n";
    const std::string kDigitsBlake2b =
        "f5ab8bafa6f2f72b431188ac38ae2de7bb618fb3d38b6cbf639defcdd5e10a86"
        "b22fccff571da37e42b23b80b657ee4d936478f582280a87d6dbb1da73f5c47d";
    const std::string kDigitsSha512 =
        "d9e6762dd1c8eaf6d61b3c6192fc408d4d6d5f1176d0c29169bc24e71c3f274a"
        "d27fcd5811b313d681f7e55ec02d73d499c95455b6b5bb503acf574fba8ffe85";
    const Form forms[] = {
        {"list.sfv", "; made by hand\r\ndigits CBF43926\r\nempty 00000000\r\n",
         "digits: OK\nempty: OK\n", 0},
        {"bad.sfv", "digits CBF43927\n", "digits: FAILED\n", 1},
        // Results of 128 digits under a method header, in a list named for BLAKE2b, or tagged.
        {"x.DIGESTS",
         "# BLAKE2B HASH\n" + kDigitsBlake2b + "  digits\n# SHA512 HASH\n" + kDigitsSha512 +
             "  digits\n",
         "digits: OK\ndigits: OK\n", 0},
        {"b2sums.txt", kDigitsBlake2b + "  digits\n", "digits: OK\n", 0},
        {"B2SUMS", kDigitsSha512 + "  digits\n", "digits: FAILED\n", 1},
        {"tagged.sums",
         "BLAKE2b (digits) = " + kDigitsBlake2b + "\n" + kDigitsSha512 + "  digits\n",
         "digits: OK\ndigits: OK\n", 0},
        {"mixed.sums",
         "25f9e794323b453885f5181f1b624d0b  digits\n"
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441 *digits\n"
         "6F91  digits\nCRC32 (empty) = 00000000\n"
         "MD5 (digits) = 25F9E794323B453885F5181F1B624D0B\n",
         "digits: OK\ndigits: OK\ndigits: OK\nempty: OK\ndigits: OK\n", 0},
        {"SHA256SUMS.asc", signedText, "digits: OK\n", 0},
        // Broken armour: no blank line after the header; the line is still checked.
        {"broken.asc",
         "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n"
         "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb226  digits\n"
         "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n-----END PGP SIGNATURE-----\n",
         "digits: FAILED\n", 1},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.file);
        WriteFile(sub / form.file, form.content);
        const Finished finished = RunProgram({kCli, "--strict", "-c", form.file}, sub);
        EXPECT_EQ(finished.out, form.out);
        EXPECT_EQ(finished.status, form.status) << finished.err;
    }
    const Finished signedCheck = RunProgram({kCli, "-c", "SHA256SUMS.asc"}, sub);
    EXPECT_NE(signedCheck.err.find("signature"), std::string::npos) << "not verified, and said so";
}

// Names in checksum files are taken from the current folder, as the coreutils tools take them.
// A name missing here but present beside the checksum file gets a hint how to check it there.
TEST_F(CliTool, NamesAreTakenFromTheCurrentFolder) {
    const fs::path sub = Folder() / "names";
    fs::create_directories(sub);
    WriteFile(sub / "digits", "123456789");
    const std::string digitsMd5 = "25f9e794323b453885f5181f1b624d0b";
    WriteFile(sub / "from-here.md5", digitsMd5 + "  names/digits\n");
    ExpectSameAs("md5sum", {"-a", "md5", "-c", "names/from-here.md5"},
                 {"-c", "names/from-here.md5"});

    WriteFile(sub / "beside.md5", digitsMd5 + "  digits\n");
    const Finished away = RunProgram({kCli, "-a", "md5", "-c", "names/beside.md5"}, Folder());
    EXPECT_EQ(away.out, "digits: FAILED open or read\n");
    EXPECT_EQ(away.status, 1);
    EXPECT_NE(away.err.find("sumwise-cli: digits: No such file or directory\n"), std::string::npos)
        << away.err;
    EXPECT_NE(away.err.find("1 listed file is missing here but exists beside names/beside.md5"),
              std::string::npos)
        << away.err;
    EXPECT_NE(away.err.find("run: cd names && sumwise-cli -a md5 -c beside.md5\n"),
              std::string::npos)
        << away.err;
    const Finished there = RunProgram({kCli, "-a", "md5", "-c", "beside.md5"}, sub);
    EXPECT_EQ(there.out, "digits: OK\n");
    EXPECT_EQ(there.status, 0);
    const Finished quiet = RunProgram({kCli, "--status", "-c", "names/beside.md5"}, Folder());
    EXPECT_EQ(quiet.err.find("beside"), std::string::npos) << quiet.err;
}

// Names in messages, from a checksum file that lists missing files, quoted as sha256sum quotes
// them, in a UTF-8 locale and in the C locale.
TEST_F(CliTool, NamesInMessagesAreQuotedLikeSha256sum) {
    const std::string zeros(64, '0');
    std::string list;
    for (const char* name :
         {"plain",  "a b",      "it's",   "it's $x",  "e\033[31mx", "tab\there", "cr\rhere",
          "a\177b", "\a\b\f\v", "ümlaut", "\xff\xfe", "a~b",        "~home",     "{",
          "a{b",    "x=y",      "a:b",    "it's:",    "it's~",      "#it's",     "\001'",
          "a@b",    "back\\x",  "'",      "a\303'",   "?",          "a!b"}) {
        list += zeros + "  " + name + "\n";
    }
    WriteFile(Folder() / "quoting.sha256", list);
    for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
        SCOPED_TRACE(locale);
        ExpectSameAs("sha256sum", {"-c", "quoting.sha256"}, {"-c", "quoting.sha256"}, {},
                     Plumbing{false, false, nullptr, {locale}});
    }
}

// Output that cannot be written, and standard descriptors that are closed: the program says so
// and fails, instead of reporting success.
TEST_F(CliTool, StandardDescriptorFaultsAreReportedAndFail) {
    WriteFile(Folder() / "good.sha256", Sha256Line("plain.txt", Folder()));
    const std::vector<std::string> many(200, "plain.txt");  // more than one buffer of output
    struct Case {
        const char* label;
        std::vector<std::string> args;
        Plumbing plumbing;
        std::string err;
    };
    const std::string full = "sumwise-cli: write error: No space left on device\n";
    const Plumbing toFull{false, false, "/dev/full", {}};
    const Case cases[] = {
        {"sums to a full disk", {"plain.txt"}, toFull, full},
        {"many sums to a full disk", many, toFull, full},
        {"results to a full disk", {"-c", "good.sha256"}, toFull, full},
        {"help to a full disk", {"--help"}, toFull, full},
        {"version to a full disk", {"--version"}, toFull, full},
        {"sums to a closed output",
         {"plain.txt"},
         Plumbing{false, true, nullptr, {}},
         "sumwise-cli: write error: Bad file descriptor\n"},
        {"sums of a closed input",
         {},
         Plumbing{true, false, nullptr, {}},
         "sumwise-cli: -: Bad file descriptor\n"},
        {"check of a closed input",
         {"-c"},
         Plumbing{true, false, nullptr, {}},
         "sumwise-cli: 'standard input': Bad file descriptor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Finished finished = RunProgram(Concat({kCli}, c.args), Folder(), {}, c.plumbing);
        EXPECT_EQ(finished.status, 1);
        EXPECT_EQ(finished.err, c.err);
        EXPECT_EQ(finished.out, "");
    }
}

// A checksum file that cannot be read to its end: what was read is checked, then the file is
// named with the reason, and the check fails whatever the options.
TEST_F(CliTool, ChecksumFileReadErrorsAreNamedAndFail) {
    const std::string first = Sha256Line("plain.txt", Folder());
    const std::string second = Sha256Line("sp ace", Folder());
    WriteFile(Folder() / "eio.sha256", first + second + Sha256Line("large.iso", Folder()));
    const Plumbing failing{false,
                           false,
                           nullptr,
                           {"LD_PRELOAD=" EIO_SHIM,
                            "SUMWISE_EIO_FILE=" + fs::canonical(Folder() / "eio.sha256").string(),
                            "SUMWISE_EIO_AFTER=" + std::to_string(first.size() + second.size())}};
    struct Case {
        const char* label;
        std::vector<std::string> args;
        Plumbing plumbing;
        std::string out;
        std::string err;
    };
    const std::string eio = "sumwise-cli: eio.sha256: Input/output error\n";
    const Case cases[] = {
        {"plain", {"-c", "eio.sha256"}, failing, "plain.txt: OK\nsp ace: OK\n", eio},
        {"strict", {"--strict", "-c", "eio.sha256"}, failing, "plain.txt: OK\nsp ace: OK\n", eio},
        {"status", {"--status", "-c", "eio.sha256"}, failing, "", eio},
        {"a folder", {"-c", "a folder"}, {}, "", "sumwise-cli: 'a folder': Is a directory\n"},
    };
    fs::create_directories(Folder() / "a folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Finished finished = RunProgram(Concat({kCli}, c.args), Folder(), {}, c.plumbing);
        EXPECT_EQ(finished.status, 1);
        EXPECT_EQ(finished.out, c.out);
        EXPECT_EQ(finished.err, c.err);
    }
}

// A listed file that the engine could not open is named with the reason its open met, even
// when a second look a moment later would find nothing wrong.
TEST_F(CliTool, AnEntryIsNamedWithTheReasonOfTheOpenThatFailed) {
    WriteFile(Folder() / "list.sha256", Sha256Line("plain.txt", Folder()));
    const Plumbing failing{
        false, false, nullptr, {"LD_PRELOAD=" EIO_SHIM, "SUMWISE_EIO_OPEN=plain.txt"}};
    const Finished finished = RunProgram({kCli, "-c", "list.sha256"}, Folder(), {}, failing);
    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.out, "plain.txt: FAILED open or read\n");
    EXPECT_EQ(finished.err,
              "sumwise-cli: plain.txt: Input/output error\n"
              "sumwise-cli: WARNING: 1 listed file could not be read\n");
}

// The checksum file is read as a stream: results come while it is still being written, and a
// long one takes no more memory than a short one.
TEST_F(CliTool, ChecksumFilesAreCheckedAsTheyAreRead) {
    int in[2];
    int err[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(err[1], 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (chdir(Folder().c_str()) != 0) {
            _exit(126);
        }
        execl(kCli.c_str(), kCli.c_str(), "-c", nullptr);
        _exit(127);
    }
    close(in[0]);
    close(err[1]);
    // A missing file's message is not held in a buffer as results are: it shows when the line
    // has been checked. The writer holds the list open: it must show before the list ends.
    const std::string missing = std::string(64, '0') + "  missing\n";
    ASSERT_EQ(write(in[1], missing.data(), missing.size()), static_cast<ssize_t>(missing.size()));
    std::string shown;
    pollfd ready{err[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (shown.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           poll(&ready, 1, 1000) >= 0) {
        char block[256];
        const ssize_t got = (ready.revents & POLLIN) != 0 ? read(err[0], block, sizeof block) : 0;
        shown.append(block, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    EXPECT_EQ(shown, "sumwise-cli: missing: No such file or directory\n");
    close(in[1]);
    Finished rest;
    Drain(err[0], -1, -1, std::string(), rest);
    EXPECT_EQ(StatusOf(child), 1);

    const std::string line = Sha256Line("plain.txt", Folder());
    // Two million improperly formatted lines (some 130 MB) through a pipe, and one good one;
    // made by a shell, so that no large process is forked.
    WriteFile(Folder() / "stream.sha256", line);
    const Finished long_ = RunProgram(
        {"sh", "-c",
         "(yes 'no checksum here, only a line of a long list.........' | head -n 2000000; "
         "cat stream.sha256) | \"$0\" -c",
         kCli},
        Folder());
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    EXPECT_EQ(long_.out, "plain.txt: OK\n");
    EXPECT_EQ(long_.status, 0) << long_.err;
    EXPECT_LT(after.ru_maxrss, 64 * 1024) << "kilobytes at most, of the largest child so far";
}

struct UsageCase {
    std::vector<std::string> args;
    std::string message;
};

// Options that do not go together exit with 1 as the coreutils tools do (CliDropIn); unknown
// ones exit with 2.
TEST_F(CliTool, UnknownOptionsAndMethodsExitWithTwoAndSayWhy) {
    const UsageCase cases[] = {
        {{"--bogus"}, "sumwise-cli: unrecognized option '--bogus'\n"},
        {{"-x"}, "sumwise-cli: invalid option -- 'x'\n"},
        {{"-a", "sha3", "plain.txt"}, "sumwise-cli: unknown method 'sha3'"},
        {{"-a"}, "sumwise-cli: option requires an argument -- 'a'\n"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Finished finished = RunProgram(Concat({kCli}, c.args), Folder());
        EXPECT_EQ(finished.status, 2);
        EXPECT_TRUE(finished.out.empty());
        EXPECT_TRUE(finished.err.starts_with(c.message)) << finished.err;
        EXPECT_NE(finished.err.find("Try 'sumwise-cli --help'"), std::string::npos);
    }
    const Finished help = RunProgram({kCli, "--help"}, Folder());
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: sumwise-cli")) << help.out;
    for (const char* option : {"--binary", "--text", "--zero", "--recursive"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.out.find("from the current folder"), std::string::npos) << help.out;
}

TEST_F(CliTool, CtrlCWhileStandardInputIsStillOpenEndsTheProgram) {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl(kCli.c_str(), kCli.c_str(), nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // The writer stays: the input never ends. Ctrl+C comes once the program is reading it.
    ASSERT_TRUE(FillAndWaitForReader(in[1])) << "the program did not read its input";
    kill(child, SIGINT);
    Finished finished;
    Drain(out[0], -1, -1, std::string(), finished);
    EXPECT_EQ(StatusOf(child), 130);
    EXPECT_TRUE(finished.out.empty());
    close(in[1]);
}

// A pipe is hashed as it arrives: with no folder to put a copy in, 20 MiB give the value the
// tool gives, and a second "-" finds the pipe at its end, as the tool does.
TEST_F(CliTool, StandardInputIsHashedAsItArrivesWithoutATemporaryFile) {
    Plumbing noTemporaryFolder;
    noTemporaryFolder.environment = {"TMPDIR=" + (Folder() / "no such folder").string()};
    const std::vector<std::string> args = {"-", "plain.txt", "-"};
    ExpectSameAs("sha256sum", args, args, RandomBytes(std::size_t{20} << 20, 4), noTemporaryFolder);
}

// 1 GiB of zeros through a pipe, in the memory of a small file (the shell and head included).
TEST_F(CliTool, StandardInputTakesBoundedMemory) {
    Plumbing noTemporaryFolder;
    noTemporaryFolder.environment = {"TMPDIR=" + (Folder() / "no such folder").string()};
    const Finished piped = RunProgram({"sh", "-c", "head -c 1G /dev/zero | \"$0\" -a crc32", kCli},
                                      Folder(), std::string(), noTemporaryFolder);
    EXPECT_EQ(piped.out, "5B64C2B0  -\n");
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.status, 0);
    EXPECT_LT(piped.maxKilobytes, 64 * 1024) << "kilobytes";
}

// A file truncated while it is read, hashed for printing and for -c.
struct ChangeCase {
    const char* label;
    std::vector<std::string> args;
    std::string out;  // "PLAIN" stands for sha512sum's line of plain.txt
    std::string err;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.label;
}

class CliChangedFile : public CliSmallFiles, public testing::WithParamInterface<ChangeCase> {};

// The read offset of the process's descriptor open on `path`, or -1 when none is open on it.
long long ReadOffset(pid_t process, const fs::path& path) {
    const fs::path descriptors = "/proc/" + std::to_string(process) + "/fd";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(descriptors, error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) != path) {
            continue;
        }
        std::ifstream info("/proc/" + std::to_string(process) + "/fdinfo/" +
                           entry.path().filename().string());
        std::string field;
        long long offset = -1;
        while (info >> field) {
            if (field == "pos:" && info >> offset) {
                return offset;
            }
        }
    }
    return -1;
}

// The file is truncated once the engine is reading it: it gets no value, the file before it
// keeps its line, the reason goes to standard error and the status is 1.
TEST_P(CliChangedFile, GivesNoValueAndFails) {
    const ChangeCase& c = GetParam();
    const fs::path huge = fs::canonical(Folder()) / "huge.img";
    {
        const int fd = open(huge.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // Too big for any run to end before the change; sparse, so it takes no room.
        ASSERT_EQ(ftruncate(fd, off_t{64} << 30), 0);
        close(fd);
    }
    const std::string plain = RunProgram({"sha512sum", "plain.txt"}, Folder()).out;
    WriteFile(Folder() / "list.sha512", plain + std::string(128, '0') + "  huge.img\n");
    int out[2];
    int err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        testsupport::ExecIn(Folder(), Concat({kCli}, c.args));
    }
    close(out[1]);
    close(err[1]);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (ReadOffset(child, huge) <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool reading = ReadOffset(child, huge) > 0;
    EXPECT_TRUE(reading) << "the engine did not start reading the file";
    EXPECT_EQ(truncate(huge.c_str(), 0), 0);
    if (!reading) {
        kill(child, SIGKILL);
    }
    Finished finished;
    Drain(out[0], err[0], -1, std::string(), finished);
    finished.status = StatusOf(child);
    fs::remove(huge);

    std::string expected = c.out;
    if (const std::size_t at = expected.find("PLAIN"); at != std::string::npos) {
        expected.replace(at, 5, plain);
    }
    EXPECT_EQ(finished.out, expected);
    EXPECT_EQ(finished.err, c.err);
    EXPECT_EQ(finished.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliChangedFile,
    testing::Values(ChangeCase{"Print",
                               {"-a", "sha512", "plain.txt", "huge.img"},
                               "PLAIN",
                               "sumwise-cli: huge.img: changed while it was read\n"},
                    ChangeCase{"Check",
                               {"-c", "list.sha512"},
                               "plain.txt: OK\nhuge.img: FAILED open or read\n",
                               "sumwise-cli: huge.img: changed while it was read\n"
                               "sumwise-cli: WARNING: 1 listed file could not be read\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Ctrl+C on a terminal: the progress line shows, the run is cancelled, nothing partial is
// printed, the line of an earlier file stands whole, and the status is 130.
TEST_F(CliTool, CtrlCOnATerminalCancelsAndExitsWith130) {
    const fs::path huge = Folder() / "huge.img";
    {
        const int fd = open(huge.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{64} << 30), 0) << "a sparse file takes no room";
        close(fd);
    }
    int master = -1;
    int terminal = -1;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(terminal, 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        if (chdir(Folder().c_str()) != 0) {
            _exit(126);
        }
        execl(kCli.c_str(), kCli.c_str(), "-a", "sha512", "plain.txt", "huge.img", nullptr);
        _exit(127);
    }
    close(out[1]);
    close(terminal);

    // Adds what the terminal shows next to `shown`. False when nothing came within kPatience,
    // or once the terminal has hung up (the program holding it has ended) and everything it
    // showed has been read.
    std::string shown;
    const auto readTerminal = [&] {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(kPatience.count())) <= 0) {
            return false;
        }
        char block[4096];
        const ssize_t got = read(master, block, sizeof block);
        if (got <= 0) {
            return false;
        }
        shown.append(block, static_cast<size_t>(got));
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (shown.find("huge.img") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && readTerminal()) {
    }
    ASSERT_NE(shown.find("huge.img"), std::string::npos) << "no progress line: " << shown;
    EXPECT_NE(shown.find("%"), std::string::npos);
    EXPECT_NE(shown.find("GiB"), std::string::npos);
    kill(child, SIGINT);

    std::string printed;
    Finished ignored;
    Drain(out[0], -1, -1, std::string(), ignored);
    printed = ignored.out;
    const int status = StatusOf(child);
    // The program has ended: the rest of what it showed is read up to the terminal's hangup.
    while (readTerminal()) {
    }
    close(master);
    fs::remove(huge);

    EXPECT_EQ(status, 130);
    EXPECT_EQ(printed, RunProgram({"sha512sum", "plain.txt"}, Folder()).out)
        << "one whole line, no more";
    EXPECT_TRUE(shown.ends_with("\r\033[K")) << "the progress line is erased";
}

// ---------------------------------------------------------------------------------------------
// The options of the coreutils tools

struct DropInCase {
    const char* label;
    // "LIST" stands for a list that the tool wrote, with a mismatch, a missing file and an
    // improperly formatted line added.
    std::vector<std::string> args;
    bool input = false;  // standard input holds data
};

void PrintTo(const DropInCase& c, std::ostream* out) {
    *out << c.label;
}

class CliDropIn : public CliSmallFiles, public testing::WithParamInterface<DropInCase> {};

TEST_P(CliDropIn, SameBytesMessagesAndStatusAsEachTool) {
    const DropInCase& c = GetParam();
    const std::string input = c.input ? RandomBytes(1000, 3) : std::string();
    for (const ToolCase& tool : kTools) {
        SCOPED_TRACE(tool.tool);
        const std::string listName = std::string("list-") + tool.method;
        std::string list =
            RunProgram({tool.tool, "plain.txt", "back\\slash", "new\nline"}, Folder()).out;
        list += RunProgram({tool.tool, "sp ace"}, Folder()).out.replace(0, 8, "00000000");
        list += std::string(list.find(' '), '1') + "  missing\nnot a checksum line\n";
        WriteFile(Folder() / listName, list);
        std::vector<std::string> args = c.args;
        std::replace(args.begin(), args.end(), std::string("LIST"), listName);
        ExpectSameAs(tool.tool, Concat({"-a", tool.method}, args), args, input);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliDropIn,
    testing::Values(
        DropInCase{"Binary", {"-b", "plain.txt", "back\\slash", "new\nline", "star*name"}},
        DropInCase{"BinaryLong", {"--binary", "sp ace", "cr\rname"}},
        DropInCase{"Text", {"-t", "plain.txt", "back\\slash"}},
        DropInCase{"TextLong", {"--text", "new\nline"}},
        DropInCase{"LastModeWins", {"-b", "-t", "plain.txt", "-t", "-b", "sp ace"}},
        DropInCase{"BinaryStandardInput", {"-b", "-", "plain.txt"}, true},
        DropInCase{"Zero", {"-z", "plain.txt", "back\\slash", "new\nline", "cr\rname"}},
        DropInCase{"ZeroLong", {"--zero", "sp ace"}},
        DropInCase{"ZeroBinary", {"-zb", "new\nline", "missing"}},
        DropInCase{"ZeroTagged", {"-z", "--tag", "back\\slash", "new\nline"}},
        DropInCase{"TextBeforeTag", {"-t", "--tag", "plain.txt"}},
        DropInCase{"TextAfterTag", {"--tag", "-t", "plain.txt"}},
        DropInCase{"ZeroWithCheck", {"-z", "-c", "LIST"}},
        DropInCase{"BinaryWithCheck", {"-b", "-c", "LIST"}},
        DropInCase{"TextWithCheck", {"-c", "--text", "LIST"}},
        DropInCase{"TagWithCheck", {"--tag", "-c", "LIST"}},
        DropInCase{"IgnoreMissingWithoutCheck", {"--ignore-missing", "plain.txt"}},
        DropInCase{"QuietWithoutCheck", {"--quiet", "plain.txt"}},
        DropInCase{"StatusWithoutCheck", {"--status", "plain.txt"}},
        DropInCase{"StrictWithoutCheck", {"--strict", "plain.txt"}},
        DropInCase{"WarnWithoutCheck", {"-w", "plain.txt"}},
        DropInCase{"SeveralWithoutCheck", {"--strict", "--quiet", "--ignore-missing", "plain.txt"}},
        DropInCase{"Check", {"-c", "LIST"}},
        DropInCase{"QuietAfterStatus", {"-c", "--status", "--quiet", "LIST"}},
        DropInCase{"StatusAfterQuiet", {"-c", "--quiet", "--status", "LIST"}},
        DropInCase{"WarnAfterStatus", {"-c", "--status", "-w", "LIST"}},
        DropInCase{"QuietAfterWarn", {"-c", "-w", "--quiet", "LIST"}},
        DropInCase{"CharacterDevice", {"/dev/null", "plain.txt"}},
        DropInCase{"DevStdin", {"/dev/stdin", "plain.txt"}, true},
        DropInCase{"StandardInputTwice", {"-", "-"}, true}),
    [](const auto& info) { return std::string(info.param.label); });

// A FIFO and a process substitution named as arguments are read like files; an entry of a list
// that names a FIFO is still refused. `$0` is the tool, run by bash in the test folder.
TEST_F(CliSmallFiles, PipesNamedAsArgumentsAreHashed) {
    const fs::path fifo = Folder() / "the-fifo";
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<const char*, const char*> scripts[] = {
        {"fifo", "cat plain.txt > the-fifo & exec \"$0\" the-fifo sp\\ ace"},
        {"process substitution", "exec \"$0\" <(cat plain.txt) sp\\ ace"},
    };
    for (const auto& [label, script] : scripts) {
        SCOPED_TRACE(label);
        const Finished mine = RunProgram({"bash", "-c", script, kCli}, Folder());
        const Finished reference = RunProgram({"bash", "-c", script, "sha256sum"}, Folder());
        EXPECT_EQ(mine.out, reference.out);
        EXPECT_EQ(mine.status, reference.status);
        EXPECT_EQ(mine.err, AsOurs(reference.err, "sha256sum"));
        EXPECT_EQ(mine.status, 0) << mine.err;
    }
    WriteFile(Folder() / "fifo.sha256", kEmpty + "  the-fifo\n");
    const Finished checked = RunProgram({kCli, "-c", "fifo.sha256"}, Folder());
    EXPECT_EQ(checked.out, "the-fifo: FAILED open or read\n");
    EXPECT_EQ(checked.status, 1);
    fs::remove(fifo);
}

// ---------------------------------------------------------------------------------------------
// Folders with -r

// What the tools give for the same folder: its files by find, sorted bytewise, hashed by
// sha256sum (`options` passed to it), all run in `folder`.
Finished FindSortSha256sum(const std::string& argument, const fs::path& folder,
                           const std::vector<std::string>& options = {}) {
    std::string command = "find \"$0\" -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum";
    for (const std::string& option : options) {
        command += " " + option;
    }
    return RunProgram({"sh", "-c", command, argument}, folder);
}

// Why an entry of a walked tree is not hashed, as sumwise-cli says it.
std::string NotHashedBecause(const testsupport::TreeCase& c, const std::string& path) {
    for (const testsupport::TreeNode& node : c.nodes) {
        if (node.path == path) {
            switch (node.type) {
                case testsupport::TreeNode::Type::Link:
                    return "symbolic link not followed";
                case testsupport::TreeNode::Type::Fifo:
                    return "FIFO skipped";
                case testsupport::TreeNode::Type::Socket:
                    return "socket skipped";
                default:
                    break;
            }
        }
    }
    return "?";
}

class CliTrees : public CliSmallFiles, public testing::WithParamInterface<testsupport::TreeCase> {};

TEST_P(CliTrees, RecursiveSumsAreThoseOfFindSortAndSha256sum) {
    const testsupport::TreeCase& c = GetParam();
    const fs::path trees = Folder() / "trees" / c.label;
    ASSERT_TRUE(testsupport::MakeTree(trees / "tree", c.nodes));
    for (const std::string argument : {"tree", "tree/", "./tree"}) {
        SCOPED_TRACE(argument);
        const Finished mine = RunProgram({kCli, "-r", argument}, trees);
        EXPECT_EQ(mine.out, FindSortSha256sum(argument, trees).out);
        // Each entry that is not hashed is named in its place; then the status is 1.
        std::string err;
        for (const std::string& path : c.notHashed) {
            const std::string prefix = argument.ends_with('/') ? argument : argument + '/';
            err += "sumwise-cli: " + prefix + path + ": " + NotHashedBecause(c, path) + "\n";
        }
        EXPECT_EQ(mine.err, err);
        EXPECT_EQ(mine.status, c.notHashed.empty() ? 0 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, CliTrees, testing::ValuesIn(testsupport::TreeCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Files, folders and standard input in the order given, in each output form.
TEST_F(CliSmallFiles, RecursiveArgumentsKeepTheirOrder) {
    const fs::path top = Folder() / "order";
    ASSERT_TRUE(testsupport::MakeTree(
        top, {testsupport::File("tree/sub/b"), testsupport::File("tree/a"),
              testsupport::File("top.txt"), testsupport::File("new\nline/x\\y")}));
    const std::vector<std::string> arguments = {"tree/sub", "top.txt", "-", "tree", "new\nline"};
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (argument == "-" || argument == "top.txt") {
            files.push_back(argument);
            continue;
        }
        const std::string found =
            RunProgram({"sh", "-c", "find \"$0\" -type f -print0 | LC_ALL=C sort -z", argument},
                       top)
                .out;
        for (std::size_t from = 0, end; (end = found.find('\0', from)) != std::string::npos;
             from = end + 1) {
            files.push_back(found.substr(from, end - from));
        }
    }
    const std::string input = RandomBytes(5000, 4);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"-b"}, {"-z"}, {"--tag"}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        const Finished mine =
            RunProgram(Concat(Concat({kCli, "-r"}, options), arguments), top, input);
        const Finished reference =
            RunProgram(Concat(Concat(Concat({"sha256sum"}, options), {"--"}), files), top, input);
        EXPECT_EQ(mine.out, reference.out);
        EXPECT_EQ(mine.err, "");
        EXPECT_EQ(mine.status, 0);
    }
}

// A folder that cannot be read is named with the reason, as find names it, and the rest is
// hashed. The superuser reads every folder: then both run as "nobody".
TEST_F(CliSmallFiles, RecursiveSumsNameAnUnreadableFolderAndGoOn) {
    const fs::path top = Folder() / "unread";
    ASSERT_TRUE(testsupport::MakeTree(
        top, {testsupport::File("tree/a/file"), testsupport::File("tree/locked/inside"),
              testsupport::File("tree/z/file")}));
    fs::permissions(top / "tree/locked", fs::perms::none);
    const Plumbing asNobody{false, false, nullptr, {}, true};
    const Finished mine = RunProgram({kCli, "-r", "tree"}, top, {}, asNobody);
    const Finished reference = RunProgram(
        {"sh", "-c", "find tree -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum"}, top, {},
        asNobody);
    fs::permissions(top / "tree/locked", fs::perms::owner_all);
    EXPECT_EQ(mine.out, reference.out);
    EXPECT_NE(mine.out.find("tree/z/file"), std::string::npos) << mine.out;
    EXPECT_EQ(mine.err, "sumwise-cli: tree/locked: Permission denied\n");
    EXPECT_EQ(mine.status, 1);
}

// The walk goes on as lines are written, never far ahead: with standard output full and not
// read, a file made then in a folder the walk is still to reach is listed.
TEST_F(CliSmallFiles, RecursiveSumsWalkAsTheyPrint) {
    const fs::path top = Folder() / "stream";
    std::vector<testsupport::TreeNode> nodes;
    for (int i = 0; i < 4000; ++i) {  // far more lines than the pipe holds, and than the runner
        char name[16];                // takes ahead (1024)
        std::snprintf(name, sizeof name, "tree/a/%04d", i);
        nodes.push_back(testsupport::File(name, ""));
    }
    nodes.push_back(testsupport::File("tree/b/old"));
    ASSERT_TRUE(testsupport::MakeTree(top, nodes));
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        if (chdir(top.c_str()) != 0) {
            _exit(126);
        }
        execl(kCli.c_str(), kCli.c_str(), "-r", "tree", nullptr);
        _exit(127);
    }
    close(out[1]);
    // Full when the next block the program writes (stdio's, 4 KiB) no longer fits.
    const int capacity = fcntl(out[0], F_GETPIPE_SZ);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int held = 0;
    int status = 0;
    bool ended = false;
    while ((ioctl(out[0], FIONREAD, &held) == 0 && held < capacity - 4096) &&
           !(ended = waitpid(child, &status, WNOHANG) == child) &&
           std::chrono::steady_clock::now() < deadline) {
        poll(nullptr, 0, 10);
    }
    ASSERT_FALSE(ended) << "the program ended without filling its output";
    ASSERT_GE(held, capacity - 4096) << "the program did not fill its output";
    testsupport::MakeTree(top, {testsupport::File("tree/b/new")});
    Finished finished;
    Drain(out[0], -1, -1, std::string(), finished);
    EXPECT_EQ(StatusOf(child), 0);
    EXPECT_NE(finished.out.find("  tree/b/new\n"), std::string::npos);
    EXPECT_EQ(finished.out, FindSortSha256sum("tree", top).out);
}

// A line naming a missing file of 16 MB: reported as sha256sum reports it, in about as much
// memory (quoting the name in the message took a record per byte of it, 1.7 GB in all).
TEST_F(CliSmallFiles, LongMissingNameIsReportedInMemoryOfItsOwnSize) {
    std::string name = "long";
    for (std::size_t i = 0; i < (std::size_t{8} << 20); ++i) {
        name += " n";  // the blanks make the name one to quote
    }
    WriteFile(Folder() / "long.sha256", std::string(64, '0') + "  " + name + "\n");
    const Finished mine = RunProgram({kCli, "-c", "long.sha256"}, Folder());
    const Finished reference = RunProgram({"sha256sum", "-c", "long.sha256"}, Folder());
    EXPECT_EQ(mine.status, reference.status);
    EXPECT_TRUE(mine.out == reference.out) << "the report differs";
    EXPECT_TRUE(mine.err == AsOurs(reference.err, "sha256sum")) << "the message differs";
    EXPECT_LT(mine.maxKilobytes, 2 * reference.maxKilobytes)
        << "kilobytes, against sha256sum's " << reference.maxKilobytes;
}

// ---------------------------------------------------------------------------------------------
// The newer methods against their own tools

// One method and the tool that prints its sums. `print` prints lines as ours do with `ours`;
// `tagged` prints them as ours do with --tag, or is empty when the tool knows no such form (the
// tagged lines are then made from the printed ones); `check` checks a list of the printed lines,
// or is empty for a tool that checks none.
struct OracleCase {
    const char* label;
    const char* method;
    const char* tag;
    std::vector<std::string> ours;
    std::vector<std::string> print;
    std::vector<std::string> tagged;
    std::vector<std::string> check;
    const char* listName;  // a name that says the list's method without -a
};

void PrintTo(const OracleCase& c, std::ostream* out) {
    *out << c.label;
}

// Files of the sizes around the engine's block and buffer edges, named by their size.
class CliOracles : public testing::TestWithParam<OracleCase> {
protected:
    static void SetUpTestSuite() {
        folder_ = fs::temp_directory_path() / ("sumwise-cli-oracles-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        unsigned seed = 20;
        for (const std::size_t size :
             {std::size_t{0}, std::size_t{1}, std::size_t{1023}, std::size_t{1024},
              std::size_t{1025}, std::size_t{65536}, (std::size_t{1} << 20) + 3}) {
            names_.push_back("size-" + std::to_string(size));
            WriteFile(folder_ / names_.back(), RandomBytes(size, seed++));
        }
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // BLAKE3 values come from the engine only where it computes them.
    void SetUp() override {
        if (std::string(GetParam().method) == "blake3" &&
            RunProgram({kCli, "-a", "blake3"}, folder_).status != 0) {
            GTEST_SKIP() << "the engine does not compute BLAKE3 here";
        }
    }

    static inline fs::path folder_;
    static inline std::vector<std::string> names_;
};

// Lines as ours are with --tag, "TAG (NAME) = HASH": from GNU ones "HASH  NAME" or "HASH *NAME"
// and OpenSSL's "TAG(NAME)= HASH"; tagged ones stay as they are.
std::string AsTagged(const std::string& lines, const std::string& tag) {
    std::istringstream in(lines);
    std::string tagged;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(tag + " (")) {
            tagged += line + "\n";
        } else if (line.starts_with(tag + "(")) {
            const std::size_t close = line.rfind(")= ");
            tagged += tag + " (" + line.substr(tag.size() + 1, close - tag.size() - 1) +
                      ") = " + line.substr(close + 3) + "\n";
        } else {
            const std::size_t blank = line.find(' ');
            tagged += tag + " (" + line.substr(blank + 2) + ") = " + line.substr(0, blank) + "\n";
        }
    }
    return tagged;
}

TEST_P(CliOracles, PrintedLinesEqualTheTools) {
    const OracleCase& c = GetParam();
    const Finished theirs = RunProgram(Concat(c.print, names_), folder_);
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    const Finished mine =
        RunProgram(Concat(Concat({kCli, "-a", c.method}, c.ours), names_), folder_);
    EXPECT_EQ(mine.out, theirs.out);
    EXPECT_EQ(mine.err, "");
    EXPECT_EQ(mine.status, 0);

    const std::string tagged = AsTagged(
        c.tagged.empty() ? theirs.out : RunProgram(Concat(c.tagged, names_), folder_).out, c.tag);
    EXPECT_EQ(RunProgram(Concat({kCli, "--tag", "-a", c.method}, names_), folder_).out, tagged);
}

// The tool's own list, with one value changed, is checked as the tool checks it; so is the
// tagged list, which needs no -a, and the plain list under a name that says its method.
TEST_P(CliOracles, ListsOfTheToolAreChecked) {
    const OracleCase& c = GetParam();
    std::string list = RunProgram(Concat(c.print, names_), folder_).out;
    // The first digit of the first value, changed.
    const std::size_t at = list.starts_with(c.tag) ? list.find("= ") + 2 : 0;
    list[at] = list[at] == '0' ? '1' : '0';
    WriteFile(folder_ / "tool.list", list);
    WriteFile(folder_ / c.listName, list);
    std::string expected;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        expected += names_[i] + (i == 0 ? ": FAILED\n" : ": OK\n");
    }
    const std::string warning = "sumwise-cli: WARNING: 1 computed checksum did NOT match\n";
    for (const auto& args : {std::vector<std::string>{"-a", c.method, "-c", "tool.list"},
                             std::vector<std::string>{"-c", c.listName}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Finished mine = RunProgram(Concat({kCli}, args), folder_);
        EXPECT_EQ(mine.out, expected);
        EXPECT_EQ(mine.err, warning);
        EXPECT_EQ(mine.status, 1);
    }
    if (!c.check.empty()) {
        // xxhsum adds its summary to the report.
        const Finished theirs = RunProgram(Concat(c.check, {"tool.list"}), folder_);
        EXPECT_TRUE(theirs.out.starts_with(expected)) << theirs.out;
        EXPECT_EQ(theirs.status, 1);
    }
    WriteFile(folder_ / "tagged.list", AsTagged(list, c.tag));
    const Finished tagged = RunProgram({kCli, "-c", "tagged.list"}, folder_);
    EXPECT_EQ(tagged.out, expected);
    EXPECT_EQ(tagged.status, 1);
}

// Standard input, names that need escapes and -z, as for the other methods: the value of the
// same bytes in a file, under the name the line form gives.
TEST_P(CliOracles, StandardInputAndEscapedNames) {
    const OracleCase& c = GetParam();
    std::ifstream file(folder_ / "size-1025", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    WriteFile(folder_ / "new\nline", bytes);
    std::string hash = RunProgram({kCli, "--tag", "-a", c.method, "size-1025"}, folder_).out;
    hash = hash.substr(hash.rfind(' ') + 1);
    hash.pop_back();  // the line end
    const bool tagged = std::string(c.method) == "xxh3";
    const auto line = [&](const std::string& name, bool escaped) {
        return std::string(escaped ? "\\" : "") +
               (tagged ? std::string(c.tag) + " (" + name + ") = " + hash : hash + "  " + name);
    };
    EXPECT_EQ(RunProgram({kCli, "-a", c.method}, folder_, bytes).out, line("-", false) + "\n");
    EXPECT_EQ(RunProgram({kCli, "-a", c.method, "new\nline"}, folder_).out,
              line("new\\nline", true) + "\n");
    EXPECT_EQ(RunProgram({kCli, "-z", "-a", c.method, "new\nline"}, folder_).out,
              line("new\nline", false) + '\0');
    fs::remove(folder_ / "new\nline");
}

INSTANTIATE_TEST_SUITE_P(
    Methods, CliOracles,
    testing::Values(
        OracleCase{"b3sum", "blake3", "BLAKE3", {}, {"b3sum"}, {}, {"b3sum", "-c"}, "B3SUMS"},
        OracleCase{"xxhsum",
                   "xxh3",
                   "XXH3",
                   {},
                   {"xxhsum", "-H3"},
                   {"xxhsum", "-H3"},
                   {"xxhsum", "-c"},
                   "XXH3SUMS"},
        OracleCase{"xxh128sum",
                   "xxh128",
                   "XXH128",
                   {},
                   {"xxh128sum"},
                   {"xxh128sum", "--tag"},
                   {"xxh128sum", "-c"},
                   "XXH128SUMS"},
        OracleCase{"sha224sum",
                   "sha224",
                   "SHA224",
                   {},
                   {"sha224sum"},
                   {"sha224sum", "--tag"},
                   {"sha224sum", "-c"},
                   "SHA224SUMS"},
        OracleCase{"sha384sum",
                   "SHA-384",
                   "SHA384",
                   {},
                   {"sha384sum"},
                   {"sha384sum", "--tag"},
                   {"sha384sum", "-c"},
                   "SHA384SUMS"},
        OracleCase{"sha3_224",
                   "sha3-224",
                   "SHA3-224",
                   {"-b"},
                   {"openssl", "dgst", "-sha3-224", "-r"},
                   {"openssl", "dgst", "-sha3-224"},
                   {},
                   "SHA3-224SUMS"},
        OracleCase{"sha3_256",
                   "sha3-256",
                   "SHA3-256",
                   {"-b"},
                   {"openssl", "dgst", "-sha3-256", "-r"},
                   {"openssl", "dgst", "-sha3-256"},
                   {},
                   "x.sha3-256"},
        OracleCase{"sha3_384",
                   "sha3-384",
                   "SHA3-384",
                   {"-b"},
                   {"openssl", "dgst", "-sha3-384", "-r"},
                   {"openssl", "dgst", "-sha3-384"},
                   {},
                   "SHA3-384SUMS"},
        OracleCase{"sha3_512",
                   "sha3-512",
                   "SHA3-512",
                   {"-b"},
                   {"openssl", "dgst", "-sha3-512", "-r"},
                   {"openssl", "dgst", "-sha3-512"},
                   {},
                   "SHA3-512SUMS"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
