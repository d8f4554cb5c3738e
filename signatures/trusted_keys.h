// The signify and minisign public keys the user trusts: the *.pub files of the key folders
// (Settings::keyFolders), never a file of the signed data's own folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ed25519_text.h"
#include "signature_check.h"

namespace signatures {

// Key files larger than this are no key: a real one holds about a hundred bytes.
inline constexpr std::size_t kMaxKeyFileBytes = 4096;
// Files looked at in one key folder at most; Debian's OpenBSD keys are about seventy.
inline constexpr std::size_t kMaxKeyFilesPerFolder = 1024;

// /usr/share/signify-openbsd-keys, /etc/signify, then the user's own folder:
// $XDG_CONFIG_HOME/sumwise/keys, else ~/.config/sumwise/keys.
std::vector<std::string> DefaultKeyFolders();

// The folders keys are read from, in order: Settings::keyFolders, or the default ones.
std::vector<std::string> KeyFolders(const Settings& settings);

// Where the user puts a key they trust: the last of the key folders.
std::string UserKeyFolder(const Settings& settings);

struct TrustedKey {
    std::string path;  // the key file
    PublicKeyFile key;
};

// The first key file, by folder and then by name, whose key number is `number`: regular files
// named *.pub that hold a key; a folder that is `signedFolder` itself is passed over.
std::optional<TrustedKey> FindTrustedKey(const Settings& settings, const KeyNumber& number,
                                         const std::string& signedFolder);

}  // namespace signatures
