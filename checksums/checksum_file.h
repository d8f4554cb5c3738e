// Whole checksum files as the program reads them: which names in a folder are checksum files,
// loading one safely (a regular file of bounded size, UTF-8 text), and finding the lines that
// list a given file among the checksum files beside it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checksum_lines.h"
#include "methods.h"

namespace checksums {

// Checksum files larger than this are refused: a real one lists thousands of files in far less.
inline constexpr std::size_t kMaxChecksumFileBytes = 4u << 20;

// True for names that checksum files are published under, in any letter case: "SHA256SUMS",
// "SHA512SUMS", "SHA1SUMS", "MD5SUMS", "B2SUMS", "BLAKE2B*SUMS", any of these with ".txt"
// ("b2sums.txt"), "CHECKSUM", "CHECKSUMS", "*-CHECKSUM", "*.sfv", "*.DIGESTS", "*.<method>" and
// "*.<method>sum" (md5, sha1, sha256, sha512, b2, blake2b, crc32, ...).
// Detached signatures beside them ("*.asc", "*.gpg", "*.sig", "*.sign") are not.
bool IsChecksumFileName(std::string_view name);

// The method a checksum file's name implies ("SHA256SUMS", "b2sums.txt", "x.iso.sha256"); null
// when the name implies none ("CHECKSUM", "*.DIGESTS", "*.sfv" and other names read lines of
// every method by tag or length).
const MethodInfo* MethodOfChecksumFileName(std::string_view name);

struct ChecksumEntry {
    std::size_t lineNumber = 0;  // 1-based, in the file as stored
    const MethodInfo* method = nullptr;
    std::string expected;  // hexadecimal digits as written
    std::string name;      // unescaped, as written (may hold "..", "/" or be absolute)
};

struct ChecksumFile {
    std::vector<ChecksumEntry> entries;
    std::vector<NumberedLine> improper;  // lines that are no checksum line
    bool clearSigned = false;            // a signature was met; nobody verified it
};

enum class LoadError {
    None,
    NotFound,
    NoPermission,
    NotRegular,  // a folder, FIFO, device, socket: never opened for reading
    TooLarge,    // over the limit given
    Binary,      // holds NUL bytes
    NotUtf8,
    ReadError,
};

struct LoadResult {
    LoadError error = LoadError::None;
    int errnoValue = 0;  // for NotFound, NoPermission and ReadError
    ChecksumFile file;   // empty unless error is None
};

// What a checksum file's text may hold: UTF-8 only, or names of any bytes but NUL (a list
// written on a system whose file names are in another encoding).
enum class TextRule { Utf8, AnyBytes };

// Loads the checksum file `path`, which may be a symbolic link to a regular file (opening it is
// the caller's wish). Opens without blocking on FIFOs, checks type and size on the open file.
LoadResult LoadChecksumFile(const std::string& path, std::size_t maxBytes = kMaxChecksumFileBytes,
                            TextRule rule = TextRule::Utf8);

// The two halves of LoadChecksumFile, for a caller that looks at the bytes in between (a
// signature over them): reads the file whole into `text` by the same rules, and takes apart the
// `text` of a checksum file named `name`.
LoadError ReadChecksumFile(const std::string& path, std::string& text, int& errnoValue,
                           std::size_t maxBytes = kMaxChecksumFileBytes);
LoadResult ParseChecksumFile(std::string text, std::string_view name,
                             TextRule rule = TextRule::Utf8);

// A checksum file beside a file that lists it.
struct Listing {
    std::string checksumFileName;  // name in the folder, e.g. "SHA256SUMS"
    const MethodInfo* method = nullptr;
    std::string expected;
    bool clearSigned = false;  // the checksum file is clear-signed and unverified
};

// Looks in the folder of `filePath` for checksum files (by IsChecksumFileName) that list the
// file by its name, as "NAME" or "./NAME" (with a binary-mode "*" before it, "HASH *NAME"; in
// "HASH  *NAME" the star is part of the name); names with another folder never match. Only
// regular files (no symbolic links) up to kMaxChecksumFileBytes are read; unreadable ones are
// passed over. A "NAME.<method>" file is read only when NAME is the file's name with or without
// its last extension, and at most 64 checksum files are read, first by name. Returns every listing
// found, strongest method first, then by checksum file name; empty when none lists the file.
std::vector<Listing> FindListings(const std::string& filePath);

}  // namespace checksums
