// Where trusted keys come from: the keyring files of keyring packages and the user's own
// public keyring, and which package installed a keyring file.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "signature_check.h"

namespace signatures {

// Keyring files read at most: the folder of a system with every Debian keyring package holds
// about twenty.
inline constexpr std::size_t kMaxKeyringFiles = 64;
// The user's keyring is copied for gpg to read; one larger than this is left out.
inline constexpr std::size_t kMaxUserKeyringBytes = 64u << 20;

struct TrustedKeyring {
    std::string path;
    bool user = false;  // the user's own, read through a copy
};

// The binary keyring files (*.gpg) in `settings.keyringFolder`, by name, leaving out those of
// removed keys ("*removed*": keys a distribution withdrew) and files that are no binary keyring
// or keybox (armoured keys, empty or broken files); then the user's pubring.kbx and pubring.gpg,
// when present.
std::vector<TrustedKeyring> TrustedKeyrings(const Settings& settings);

// The Debian package that installed `path`, as `queryProgram -S PATH` names it (run without a
// shell, given `limit` to answer): empty unless it answers with status 0 and exactly one line
// "PACKAGE: PATH" (or "PACKAGE:ARCH: PATH") for this path. A relative path, or one that the
// program would read as a pattern, is not asked about.
std::string PackageOfFile(const std::string& path, const std::string& queryProgram,
                          std::chrono::milliseconds limit);

}  // namespace signatures
