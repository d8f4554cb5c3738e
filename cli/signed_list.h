// sumwise-cli -c --signed: a checksum file's entries are read only once its OpenPGP signature
// has been found good.
#pragma once

#include <optional>
#include <string>

#include "options.h"

namespace cli {

// Why --signed cannot be used at all (no OpenPGP support in this build, or no gpg), or nothing.
std::optional<std::string> SignedRefusal();

// The --signed lines of --help.
std::string SignedUsage();

// Reads the checksum file `checksumFile` ("-": standard input) and checks its signature: the
// signature files beside it (FILE.sign, .gpg, .asc, .sig), else its clear signature. When the
// signature is good, names the signer on standard error (unless --status) and returns the text
// to read the entries from: the file as read, or only the signed text of a clear-signed file.
// Otherwise says why on standard error and returns nothing: no entry is to be checked.
// Ctrl+C (InterruptRequested()) stops gpg and returns nothing, silently; SIGTERM and SIGHUP stop
// gpg and remove its GnuPG home, then end the process by that signal.
std::optional<std::string> ReadSignedList(const Options& options, const std::string& checksumFile);

}  // namespace cli
