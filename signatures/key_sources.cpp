#include "key_sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "file_reading.h"

namespace signatures {

namespace {

// dpkg's list of one package's files is far smaller than this.
constexpr std::size_t kMaxPackageListBytes = 4u << 20;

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

std::string PackageOfFile(const std::string& path, const std::string& packageListFolder) {
    for (const std::string& name : FolderNames(packageListFolder)) {
        if (!name.ends_with(".list") || name.find("keyring") == std::string::npos) {
            continue;
        }
        const checksums::UniqueFd fd(open((packageListFolder + "/" + name).c_str(),
                                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        std::string list;
        int error = 0;
        if (fd.get() < 0 || checksums::ReadToEnd(fd.get(), kMaxPackageListBytes, list, error) !=
                                checksums::ReadEnd::Whole) {
            continue;
        }
        const std::string line = "\n" + path + "\n";
        if (("\n" + list + "\n").find(line) != std::string::npos) {
            std::string package = name.substr(0, name.size() - 5);
            // "foo:amd64.list" belongs to the package "foo".
            return package.substr(0, package.find(':'));
        }
    }
    return {};
}

}  // namespace signatures
