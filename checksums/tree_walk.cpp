/*
 * Walks the arguments depth first without recursion and turns the entries found into relative
 * names. TreeWalk keeps a stack of folders, path_, each with its sorted children and the index of
 * the next one: Next takes a child from the top folder, Enter reads a folder and pushes it, and a
 * folder with no children left is popped. An empty stack means that the next argument is due.
 * RelativeNames must be built from the same arguments in the same order, since Of looks up an
 * entry by its argument index.
 */
#include "tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace checksums {

namespace {

// Brings a mode from stat into the DT_ form that readdir gives, so that later code handles one
// kind of type value.
unsigned char TypeOfMode(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return DT_REG;
        case S_IFDIR:
            return DT_DIR;
        case S_IFLNK:
            return DT_LNK;
        case S_IFIFO:
            return DT_FIFO;
        case S_IFSOCK:
            return DT_SOCK;
        case S_IFCHR:
            return DT_CHR;
        case S_IFBLK:
            return DT_BLK;
        default:
            return DT_UNKNOWN;
    }
}

// Next sends folders to Enter, so DT_DIR does not arrive here. The default serves a child whose
// type could not be found, kept as DT_UNKNOWN together with its errno.
WalkEntryKind KindOfType(unsigned char type) {
    switch (type) {
        case DT_REG:
            return WalkEntryKind::File;
        case DT_LNK:
            return WalkEntryKind::Link;
        case DT_FIFO:
            return WalkEntryKind::Fifo;
        case DT_SOCK:
            return WalkEntryKind::Socket;
        case DT_CHR:
            return WalkEntryKind::CharacterDevice;
        case DT_BLK:
            return WalkEntryKind::BlockDevice;
        default:
            return WalkEntryKind::Unreadable;
    }
}

// "dir" becomes "dir/", "dir/" and "/" stay: the prefix find puts before the names below.
std::string WithSeparator(const std::string& path) {
    return path.ends_with('/') ? path : path + '/';
}

// Owns an open folder listing for one scope.
class Listing {
public:
    // Takes over the listing, which may be null; closedir also closes the descriptor beneath it.
    explicit Listing(DIR* dir) : dir_(dir) {}
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing() {
        if (dir_ != nullptr) {
            closedir(dir_);
        }
    }
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// Absolute and lexically normal, without a trailing slash unless it is "/".
std::string NormalAbsolute(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::string normal = fs::absolute(fs::path(path), error).lexically_normal().string();
    // Without a usable current folder the absolute path cannot be formed; the path is then
    // normalised as given and may stay relative.
    if (error || normal.empty()) {
        normal = fs::path(path).lexically_normal().string();
    }
    while (normal.size() > 1 && normal.ends_with('/')) {
        normal.pop_back();
    }
    return normal;
}

// The deepest folder that holds both: each is absolute, normal and has no trailing slash.
std::string CommonAncestor(const std::string& a, const std::string& b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t same = 0;
    std::size_t lastSlash = 0;
    while (same < shorter && a[same] == b[same]) {
        if (a[same] == '/') {
            lastSlash = same;
        }
        ++same;
    }
    // One path holds the other only when the match ends at a separator: "/a/b" holds "/a/b/c" but
    // not "/a/bc". The root needs its own test because its slash is already part of the match.
    if (same == a.size() && (same == b.size() || b[same] == '/' || a == "/")) {
        return a;
    }
    if (same == b.size() && (a[same] == '/' || b == "/")) {
        return b;
    }
    // Cuts at the last slash both share: "/a/bc" and "/a/bd" agree on 4 characters, with that
    // slash at index 2, which leaves "/a".
    return lastSlash == 0 ? std::string("/") : a.substr(0, lastSlash);
}

}  // namespace

TreeWalk::TreeWalk(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

// True means that `entry` is filled and must be handed out; false means that the folder was read
// whole and is now on top of path_, with nothing to report yet.
bool TreeWalk::Enter(const std::string& path, bool argument, WalkEntry& entry) {
    const auto report = [&](WalkEntryKind kind, int error) {
        entry.kind = kind;
        entry.path = path;
        entry.error = error;
        return true;
    };
    // Below the argument a folder that turned into a link since it was listed is not followed.
    const int fd =
        open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (argument ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        return report(WalkEntryKind::Unreadable, errno);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        // Saved before close, which may change errno.
        const int error = errno;
        close(fd);
        return report(WalkEntryKind::Unreadable, error);
    }
    // Without following links a folder cannot hold itself, but a bind mount can make it so.
    for (const Folder& above : path_) {
        if (above.device == info.st_dev && above.inode == info.st_ino) {
            close(fd);
            return report(WalkEntryKind::Loop, 0);
        }
    }
    // On success the stream owns `fd` and `listing` closes it at every return; on failure `fd` is
    // still open and is closed by hand.
    const Listing listing(fdopendir(fd));
    if (listing.get() == nullptr) {
        const int error = errno;
        close(fd);
        return report(WalkEntryKind::Unreadable, error);
    }
    Folder folder{WithSeparator(path), info.st_dev, info.st_ino, {}, 0};
    int readError = 0;
    for (;;) {
        // readdir gives null both at the end and on an error, and leaves errno alone at the end,
        // so only a value cleared before the call tells the two apart.
        errno = 0;
        const dirent* found = readdir(listing.get());
        if (found == nullptr) {
            readError = errno;
            break;
        }
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        unsigned char type = found->d_type;
        int error = 0;
        if (type == DT_UNKNOWN) {  // file systems that do not keep the type in the folder
            struct stat child {};
            if (fstatat(fd, found->d_name, &child, AT_SYMLINK_NOFOLLOW) == 0) {
                type = TypeOfMode(child.st_mode);
            } else {
                error = errno;
            }
            if (type == DT_UNKNOWN && error == 0) {
                continue;  // no kind of file that Linux has
            }
        }
        folder.children.push_back(Child{std::string(name), type, error});
    }
    // A folder's name compares as if "/" followed it: then a walk in this order gives the
    // order of whole paths, "a.txt" ('.' is 0x2E) before "a/b" ('/' is 0x2F) before "a0".
    std::sort(folder.children.begin(), folder.children.end(), [](const Child& a, const Child& b) {
        const std::size_t shorter = std::min(a.name.size(), b.name.size());
        const int order = std::memcmp(a.name.data(), b.name.data(), shorter);
        if (order != 0) {
            return order < 0;
        }
        // Reached when one name begins with the other: gives what follows the shared part. A file
        // name that has ended gives -1 and sorts before anything longer, while an ended folder
        // name gives its slash.
        const auto after = [shorter](const Child& child) {
            return shorter < child.name.size() ? static_cast<unsigned char>(child.name[shorter])
                   : child.type == DT_DIR      ? int{'/'}
                                               : -1;
        };
        return after(a) < after(b);
    });
    // Pushed even after a read error: the error is reported first, and later calls of Next go
    // through the children that were read.
    path_.push_back(std::move(folder));
    return readError != 0 && report(WalkEntryKind::Unreadable, readError);
}

bool TreeWalk::Next(WalkEntry& entry) {
    for (;;) {
        if (path_.empty()) {
            if (nextArgument_ == arguments_.size()) {
                return false;
            }
            const std::size_t index = nextArgument_++;
            const std::string& argument = arguments_[index];
            // With `below` set to the full length, the part below the argument is empty, for a
            // file as for an argument folder that Enter reports.
            entry = WalkEntry{WalkEntryKind::File, argument, index, argument.size(), 0};
            struct stat info {};
            // stat follows links, so a link to a folder given as an argument is walked.
            if (stat(argument.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                return true;
            }
            argumentLength_ = WithSeparator(argument).size();
            if (Enter(argument, true, entry)) {
                return true;
            }
            continue;
        }
        Folder& folder = path_.back();
        if (folder.next == folder.children.size()) {
            path_.pop_back();
            continue;
        }
        // The index moves on before the child is handled, so a folder that Enter refuses is not
        // tried again.
        const Child& child = folder.children[folder.next++];
        std::string path = folder.path + child.name;
        // nextArgument_ already points past the argument being walked.
        entry.argument = nextArgument_ - 1;
        entry.below = argumentLength_;
        entry.error = child.error;
        if (child.type == DT_DIR) {
            // May add a folder to path_: `folder` and `child` are not used past this point.
            if (Enter(path, false, entry)) {
                return true;
            }
            continue;
        }
        entry.kind = KindOfType(child.type);
        entry.path = std::move(path);
        return true;
    }
}

RelativeNames::RelativeNames(const std::vector<std::string>& arguments) {
    std::vector<std::string> absolute;
    absolute.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        absolute.push_back(NormalAbsolute(argument));
        struct stat info {};
        const bool folder = stat(argument.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        std::string holder = absolute.back();
        if (!folder) {
            const std::size_t slash = holder.rfind('/');
            holder = slash == std::string::npos || slash == 0 ? std::string("/")
                                                              : holder.substr(0, slash);
        }
        // An empty common_ marks the first argument; from then on the folder can only stay or move
        // up.
        common_ = common_.empty() ? holder : CommonAncestor(common_, holder);
    }
    for (const std::string& path : absolute) {
        // Skips the common folder and its slash: with "/home/u", "/home/u/x" loses 8 characters
        // and gives "x". The root is itself the slash, so only 1 is skipped. An argument equal to
        // the common folder gets an empty name.
        const std::size_t skip = common_ == "/" ? 1 : common_.size() + 1;
        argumentNames_.push_back(path.size() > common_.size() ? path.substr(skip) : std::string());
    }
}

std::string RelativeNames::Of(const WalkEntry& entry) const {
    const std::string& argument = argumentNames_.at(entry.argument);
    const std::string_view below = std::string_view(entry.path).substr(entry.below);
    // An empty part brings no slash, so no name starts or ends with a stray one.
    if (argument.empty()) {
        return std::string(below);
    }
    if (below.empty()) {
        return argument;
    }
    return argument + '/' + std::string(below);
}

}  // namespace checksums
