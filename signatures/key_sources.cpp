#include "key_sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "file_reading.h"

namespace signatures {

namespace {

// The one line of a package query's answer is far shorter than this.
constexpr std::size_t kMaxQueryAnswerBytes = 64u << 10;

std::string UserGnupgHome(const Settings& settings) {
    if (settings.userGnupgHome) {
        return *settings.userGnupgHome;
    }
    if (const char* gnupgHome = std::getenv("GNUPGHOME"); gnupgHome != nullptr && *gnupgHome) {
        return gnupgHome;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        return std::string(home) + "/.gnupg";
    }
    // getpwuid_r: checks may run on several threads at once.
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16 * 1024);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || entry.pw_dir == nullptr) {
        return {};
    }
    return std::string(entry.pw_dir) + "/.gnupg";
}

// Whether `path` is a regular file that starts as a binary keyring does (a public key packet)
// or as a keybox. gpg stops searching at the first keyring it cannot read, so one armoured or
// broken file among them would hide the keys of all that follow.
bool LooksLikeKeyring(const std::string& path) {
    const checksums::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    unsigned char start[12] = {};
    if (pread(fd.get(), start, sizeof start, 0) != static_cast<ssize_t>(sizeof start)) {
        return false;
    }
    // A public key packet: the old header form 100110xx, or the new form 11000110.
    const bool publicKey = (start[0] & 0xFC) == 0x98 || start[0] == 0xC6;
    // A keybox opens with its header blob, which holds "KBXf" at offset 8.
    const bool keybox = std::string_view(reinterpret_cast<const char*>(start) + 8, 4) == "KBXf";
    return publicKey || keybox;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<TrustedKeyring> TrustedKeyrings(const Settings& settings) {
    std::vector<TrustedKeyring> keyrings;
    std::string folder = settings.keyringFolder;
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.pop_back();
    }
    if (!folder.empty()) {
        for (const std::string& name : FolderNames(folder)) {
            const std::string path = folder + "/" + name;
            if (name.size() > 4 && name.ends_with(".gpg") &&
                name.find("removed") == std::string::npos && LooksLikeKeyring(path)) {
                keyrings.push_back({path, false});
                if (keyrings.size() == kMaxKeyringFiles) {
                    break;
                }
            }
        }
    }
    const std::string userHome = UserGnupgHome(settings);
    if (!userHome.empty()) {
        // gpg reads pubring.kbx, or pubring.gpg from before keyboxes: both may hold keys.
        for (const char* name : {"pubring.kbx", "pubring.gpg"}) {
            const std::string path = userHome + "/" + name;
            if (LooksLikeKeyring(path)) {
                keyrings.push_back({path, true});
            }
        }
    }
    return keyrings;
}

namespace {

// Runs `program -S path` with nothing on standard input and standard error; true with its
// output in `answer` when it ended with status 0 within `limit`. A program that takes longer, or
// says more than a query's answer can hold, is killed with all it started.
bool RunPackageQuery(const std::string& program, const std::string& path,
                     std::chrono::milliseconds limit, std::string& answer) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    const checksums::UniqueFd output(ends[0]);
    pid_t child = -1;
    {
        const checksums::UniqueFd input(ends[1]);
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, input.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_init(&attributes);
        // A group of its own, so that a timed-out query is ended with whatever it started.
        sigset_t defaults;
        sigset_t none;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        sigemptyset(&none);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        std::string option = "-S";
        std::string argument = path;
        std::string name = program;
        char* const argv[] = {name.data(), option.data(), argument.data(), nullptr};
        const int spawned =
            posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            return false;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool complete = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd ready{output.get(), POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            break;
        }
        char block[4096];
        const ssize_t got = read(output.get(), block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        answer.append(block, static_cast<std::size_t>(got));
        if (answer.size() > kMaxQueryAnswerBytes) {
            break;
        }
    }
    if (!complete) {
        kill(-child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsLowerAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Of a Debian package name ("libfoo2", "g++-12"), or one with its architecture ("foo:amd64"),
// the package; empty when `name` is neither.
std::string_view PackageOfName(std::string_view name) {
    const std::size_t colon = name.find(':');
    const std::string_view package = name.substr(0, colon);
    const std::string_view arch = colon == std::string_view::npos ? "any" : name.substr(colon + 1);
    const bool packageOk = package.size() >= 2 && IsLowerAlnum(package.front()) &&
                           std::all_of(package.begin(), package.end(), [](char c) {
                               return IsLowerAlnum(c) || c == '+' || c == '-' || c == '.';
                           });
    const bool archOk = !arch.empty() && std::all_of(arch.begin(), arch.end(), [](char c) {
        return IsLowerAlnum(c) || c == '-';
    });
    return packageOk && archOk ? package : std::string_view();
}

}  // namespace

std::string PackageOfFile(const std::string& path, const std::string& queryProgram,
                          std::chrono::milliseconds limit) {
    // dpkg-query takes a relative argument or one with glob characters for a pattern.
    if (queryProgram.empty() || !path.starts_with('/') ||
        path.find_first_of("*?[]\\\n") != std::string::npos) {
        return {};
    }
    std::string answer;
    if (!RunPackageQuery(queryProgram, path, limit, answer)) {
        return {};
    }
    const std::string ending = ": " + path + "\n";
    if (!answer.ends_with(ending) || answer.find('\n') != answer.size() - 1) {
        return {};
    }
    return std::string(
        PackageOfName(std::string_view(answer).substr(0, answer.size() - ending.size())));
}

}  // namespace signatures
