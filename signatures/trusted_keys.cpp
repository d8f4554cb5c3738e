/*
 * Finds the trusted public key for a key number by searching the key folders on disk.
 * FindTrustedKey opens each folder in order, lists its key names sorted, and parses the files one
 * by one until a number matches. Listing and reading both work from the folder's open descriptor,
 * so they stay on the folder that was compared with the signed data's own. Nothing is cached: each
 * search reads the folders afresh.
 */
#include "trusted_keys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "file_reading.h"

namespace signatures {

namespace {

using checksums::UniqueFd;

struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The *.pub names in the folder open on `folderFd`, sorted, at most kMaxKeyFilesPerFolder.
std::vector<std::string> KeyNames(int folderFd) {
    std::vector<std::string> names;
    // closedir also closes the descriptor under the stream, so the stream gets a duplicate and
    // folderFd stays open for the caller's openat calls.
    const int listFd = dup(folderFd);
    if (listFd < 0) {
        return names;
    }
    const std::unique_ptr<DIR, DirClose> dir(fdopendir(listFd));
    if (!dir) {
        // A failed fdopendir does not take the descriptor over, so it is closed by hand.
        close(listFd);
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // The size test leaves out a file named just ".pub".
        if (name.size() > 4 && name.ends_with(".pub") && names.size() < kMaxKeyFilesPerFolder) {
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The key file `name` in the folder, when it is a regular file (a link to one counts: the folder
// is the user's or the system's own) that holds a key.
std::optional<PublicKeyFile> ReadKeyFile(int folderFd, const std::string& name) {
    // O_NONBLOCK keeps the open from hanging on a FIFO. The type is then checked on the open
    // descriptor, so it holds for the very file that is read.
    const UniqueFd fd(openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    std::string text;
    int error = 0;
    if (checksums::ReadToEnd(fd.get(), kMaxKeyFileBytes, text, error) !=
        checksums::ReadEnd::Whole) {
        return std::nullopt;
    }
    return ParsePublicKey(text);
}

bool SameFolder(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::vector<std::string> DefaultKeyFolders() {
    std::vector<std::string> folders = {"/usr/share/signify-openbsd-keys", "/etc/signify"};
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute path counts: with XDG_CONFIG_HOME empty or "conf", HOME is tried instead.
    if (config != nullptr && config[0] == '/') {
        folders.push_back(std::string(config) + "/sumwise/keys");
    } else if (home != nullptr && home[0] == '/') {
        folders.push_back(std::string(home) + "/.config/sumwise/keys");
    }
    return folders;
}

// A list that is set but empty is kept, meaning no folders; only an unset one brings the defaults.
std::vector<std::string> KeyFolders(const Settings& settings) {
    return settings.keyFolders ? *settings.keyFolders : DefaultKeyFolders();
}

std::string UserKeyFolder(const Settings& settings) {
    const std::vector<std::string> folders = KeyFolders(settings);
    return folders.empty() ? std::string() : folders.back();
}

std::optional<TrustedKey> FindTrustedKey(const Settings& settings, const KeyNumber& number,
                                         const std::string& signedFolder) {
    struct stat signedInfo {};
    // With an empty signedFolder, or one that stat cannot reach, no folder is passed over.
    const bool signedKnown = !signedFolder.empty() && stat(signedFolder.c_str(), &signedInfo) == 0;
    for (const std::string& folder : KeyFolders(settings)) {
        const UniqueFd folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        // Compared by device and inode, so another spelling of the path or a link to the folder is
        // still recognised.
        if (folderFd.get() < 0 || fstat(folderFd.get(), &info) != 0 ||
            (signedKnown && SameFolder(info, signedInfo))) {
            continue;
        }
        for (const std::string& name : KeyNames(folderFd.get())) {
            std::optional<PublicKeyFile> key = ReadKeyFile(folderFd.get(), name);
            // The first match wins, so a key in an earlier folder hides one with the same number
            // in a later folder.
            if (key && key->number == number) {
                return TrustedKey{folder + "/" + name, std::move(*key)};
            }
        }
    }
    return std::nullopt;
}

}  // namespace signatures
