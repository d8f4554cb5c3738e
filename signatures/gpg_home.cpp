#include "gpg_home.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "file_reading.h"
#include "signature_check.h"

namespace signatures {

namespace {

// Room for gpg's socket names ("S.gpg-agent.browser") under the home, within the 107 bytes of
// a socket address.
constexpr std::size_t kMaxBaseFolderLength = 64;

// Where the home may go: TMPDIR when it is short enough, then /tmp.
std::vector<std::string> BaseFolders() {
    std::vector<std::string> folders;
    const char* tmpdir = std::getenv("TMPDIR");
    // At 64 bytes the base still fits: 19 more for the folder made below give 83, and a slash with
    // the 19-byte socket name gives 103, under 107.
    if (tmpdir != nullptr && tmpdir[0] == '/' &&
        std::string_view(tmpdir).size() <= kMaxBaseFolderLength) {
        folders.emplace_back(tmpdir);
    }
    folders.emplace_back("/tmp");
    return folders;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Creates `path` afresh (never through a link) holding `text`.
bool WriteNewFile(const std::string& path, std::string_view text) {
    // The result is ignored: having nothing to remove is normal, and anything that stays makes
    // O_EXCL fail the open.
    unlink(path.c_str());
    const checksums::UniqueFd fd(
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd.get() >= 0 && WriteAll(fd.get(), text);
}

// Whether the NUL-separated arguments `cmdline` hold `path` or a path under it.
bool NamesPath(std::string_view cmdline, std::string_view path) {
    while (!cmdline.empty()) {
        const std::size_t end = cmdline.find('\0');
        const std::string_view argument = cmdline.substr(0, end);
        // For `/tmp/h`, both `/tmp/h` and `/tmp/h/gpg.conf` match, but `/tmp/h2` does not, as the
        // next character must be a slash.
        if (argument.starts_with(path) &&
            (argument.size() == path.size() || argument[path.size()] == '/')) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        cmdline.remove_prefix(end + 1);
    }
    return false;
}

constexpr std::string_view kHomePrefix = "sumwise-gpg-";
constexpr std::size_t kMkdtempSuffixLength = 6;

// The PID in the name of a home made by PrivateHome ("sumwise-gpg-PID-XXXXXX"), or 0.
pid_t OwnerInName(std::string_view name) {
    if (!name.starts_with(kHomePrefix)) {
        return 0;
    }
    name.remove_prefix(kHomePrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 ||
        name.size() - dash - 1 != kMkdtempSuffixLength) {
        return 0;
    }
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Removes the homes in `base` left by processes of this user that died without removing them
// (killed, crashed): folders of our name and owner whose PID runs no more. Links are never
// followed, and whatever still runs for such a home is stopped first.
void RemoveStaleHomes(const std::string& base) {
    DIR* folder = opendir(base.c_str());
    if (folder == nullptr) {
        return;
    }
    const uid_t self = geteuid();
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(folder)) {
        const pid_t owner = OwnerInName(entry->d_name);
        struct stat info {};
        if (owner <= 0 || owner == getpid() ||
            fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != self) {
            continue;
        }
        if (kill(owner, 0) != 0 && errno == ESRCH) {
            stale.push_back(base + "/" + entry->d_name);
        }
    }
    closedir(folder);
    for (const std::string& home : stale) {
        for (const int pid : ProcessesUnder(home)) {
            kill(pid, SIGKILL);
        }
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);  // removes links, never what they name
    }
}

}  // namespace

std::vector<int> ProcessesUnder(const std::string& path) {
    std::vector<int> found;
    // An empty path is a prefix of every argument, so without this check unrelated processes would
    // be listed, and StopProcesses would kill them.
    if (path.empty()) {
        return found;
    }
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    const uid_t self = geteuid();
    const pid_t own = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names that are wholly a positive number are processes; this one is left out so that
        // it never kills itself.
        if (pid <= 0 || *end != '\0' || pid == own) {
            continue;
        }
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || info.st_uid != self) {
            continue;
        }
        const checksums::UniqueFd fd(open((folder + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
        std::string cmdline;
        int error = 0;
        if (fd.get() < 0 || checksums::ReadToEnd(fd.get(), 256 * 1024, cmdline, error) ==
                                checksums::ReadEnd::Failed) {
            continue;
        }
        if (NamesPath(cmdline, path)) {
            found.push_back(static_cast<int>(pid));
        }
    }
    closedir(proc);
    return found;
}

PrivateHome::PrivateHome() {
    for (const std::string& folder : BaseFolders()) {
        RemoveStaleHomes(folder);
        std::string pattern =
            folder + "/" + std::string(kHomePrefix) + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = std::move(pattern);
            return;
        }
    }
}

PrivateHome::~PrivateHome() {
    if (path_.empty()) {
        return;
    }
    StopProcesses();
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool PrivateHome::Configure(const std::vector<std::string>& keyrings) const {
    std::string config =
        "no-autostart\n"
        "disable-dirmngr\n"
        "no-auto-key-retrieve\n"
        "auto-key-locate local\n"
        "no-default-keyring\n"
        "lock-never\n"
        "trust-model always\n"
        "no-sig-cache\n"
        "no-permission-warning\n";
    for (const std::string& keyring : keyrings) {
        // One line per option: a name holding a line end cannot be written.
        if (!keyring.starts_with('/') || keyring.find_first_of("\r\n") != std::string::npos) {
            return false;
        }
        config += "keyring " + keyring + "\n";
    }
    return Made() && WriteNewFile(path_ + "/gpg.conf", config);
}

std::string PrivateHome::CopyIn(const std::string& source, const std::string& name,
                                std::size_t maxBytes) const {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer. The type is then checked
    // on the descriptor, so it is the opened file that is tested and read.
    const checksums::UniqueFd fd(
        open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!Made() || fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    std::string bytes;
    int error = 0;
    if (checksums::ReadToEnd(fd.get(), maxBytes, bytes, error) != checksums::ReadEnd::Whole) {
        return {};
    }
    const std::string copy = path_ + "/" + name;
    return WriteNewFile(copy, bytes) ? copy : std::string();
}

void PrivateHome::StopProcesses() const {
    for (const int pid : ProcessesUnder(path_)) {
        kill(pid, SIGKILL);
    }
}

StallWatch::StallWatch(const PrivateHome& home, std::chrono::milliseconds limit,
                       std::function<bool()> cancelled)
    : home_(home),
      limit_(limit),
      cancelled_(std::move(cancelled)),
      lastAlive_(std::chrono::steady_clock::now().time_since_epoch().count()) {
    thread_ = std::thread([this] { Watch(); });
}

StallWatch::~StallWatch() {
    {
        // Under the mutex, so Watch cannot miss the flag between testing it and going to sleep.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Does not wake the watch, which rereads the time when its old deadline comes. With a limit of 10
// s and calls at 0 and 7 s, it wakes at 10, finds the deadline now at 17 and sleeps again.
void StallWatch::Alive() {
    lastAlive_.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

void StallWatch::Watch() {
    using Clock = std::chrono::steady_clock;
    // How often `cancelled_` is asked: a cancelled check ends well within a second.
    constexpr std::chrono::milliseconds kCancelLook(100);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (Cancelled()) {
            // Again at every look, for a gpg that was being started when the check was cancelled.
            home_.StopProcesses();
            wake_.wait_for(lock, kCancelLook);
            continue;
        }
        const Clock::time_point deadline =
            Clock::time_point(Clock::duration(lastAlive_.load())) + limit_;
        const Clock::time_point now = Clock::now();
        if (now < deadline) {
            wake_.wait_until(lock, cancelled_ ? std::min(deadline, now + kCancelLook) : deadline);
            continue;
        }
        fired_.store(true);
        home_.StopProcesses();
        // Once more a whole limit later, for anything a stopped gpg had started meanwhile.
        Alive();
    }
}

}  // namespace signatures
