// Lines of checksum lists as others read them: GNU lines as the coreutils *sum tools print them,
// BSD tag lines as they print them with --tag, SFV lines for CRC32, and the name a list of each
// method is usually saved under. Every line written here reads back through ParseChecksumLine
// to the same method, hash and name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "methods.h"

namespace checksums {

struct LineStyle {
    bool binary = false;  // "HASH *NAME": read in binary mode (no different on Linux)
    // A name with a backslash, line feed or carriage return escaped, as the tools do for lines
    // ended by a line feed; lines ended by NUL (their -z) hold names as they are.
    bool escape = true;
};

// "HASH  NAME", or "HASH *NAME" in binary mode; "\" first when the name is escaped. The hash is
// written as given.
std::string GnuLine(std::string_view hash, std::string_view name, LineStyle style = {});

// "SHA256 (NAME) = HASH" with the method's tag; "\" first when the name is escaped.
std::string BsdLine(const MethodInfo& method, std::string_view hash, std::string_view name,
                    bool escape = true);

// "NAME HASH" for a CRC-32; nullopt for a name an SFV line cannot hold, since SFV knows no
// escapes: one with a line feed or carriage return, blanks at either end, or one that starts
// as a comment (";" or "#").
std::optional<std::string> SfvLine(std::string_view hash, std::string_view name);

// The comment line an SFV list starts with.
std::string SfvHeader();

enum class ListForm { Gnu, Bsd, Sfv };

// The form a list of `method` is written in unless the user chooses: SFV for CRC32, BSD for
// XXH3 (as xxhsum -H3 writes it), else GNU.
ListForm DefaultListForm(const MethodInfo& method);

// The name a list of `method` in `form` is saved under in the folder `folderName` (its last part
// only): MD5SUMS, SHA1SUMS, SHA256SUMS, SHA512SUMS, B2SUMS, B3SUMS, CRC16SUMS, CRC32SUMS, the
// others by their tags (SHA224SUMS, SHA3-256SUMS, XXH128SUMS, ...), and for an SFV
// list FOLDERNAME.sfv ("CRC32.sfv" for a folder without a name, the root). The readers know each
// for a list of its method; a ".sfv" name is read SFV first, which only SFV lines may be.
std::string DefaultListName(const MethodInfo& method, ListForm form, std::string_view folderName);

}  // namespace checksums
