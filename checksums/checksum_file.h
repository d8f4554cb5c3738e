// Whole checksum files as the program reads them: which names in a folder are checksum files,
// loading one safely (a regular file of bounded size, UTF-8 text) or reading one of any length
// as a stream of entries, and finding the lines that list a given file among the checksum files
// beside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "checksum_lines.h"
#include "methods.h"

namespace checksums {

// Checksum files larger than this are refused when loaded whole: a list beside a download lists
// its files in far less. Longer lists are read as a stream (ChecksumEntryReader).
inline constexpr std::size_t kMaxChecksumFileBytes = 4u << 20;
// What FindListings reads at most over all checksum files beside one file, so that naming a
// file in a folder full of large look-alikes stays quick.
inline constexpr std::size_t kListingBudgetBytes = 8u << 20;

// True for names that checksum files are published under, in any letter case: "SHA256SUMS",
// "SHA512SUMS", "SHA1SUMS", "MD5SUMS", "B2SUMS", "BLAKE2B*SUMS", "B3SUMS", "BLAKE3SUMS",
// "SHA224SUMS", "SHA384SUMS", "SHA3-256SUMS" (and the other SHA-3 lengths), "XXH3SUMS",
// "XXH128SUMS", "CRC16SUMS", "CRC32SUMS", any of these with ".txt" ("b2sums.txt"), "*sum.txt"
// ("sha256sum.txt"), "CHECKSUM", "CHECKSUMS", "checksums.txt", "*.sfv", "*.DIGEST",
// "*.DIGESTS", "*.<method>" and "*.<method>sum" (md5, sha1, sha256, sha512, b2, blake2b, b3,
// blake3, sha3-256, xxh3, xxh128, crc32, ...). The "*SUMS" names and the CHECKSUM ones may
// follow a prefix and a ".", "-" or "_": "release.SHA256SUMS", "x-sha256sums.txt",
// "release_CHECKSUMS". A name must end in a whole list name: "NOTSUMS" and "sums.txt" are not.
// Detached signatures beside them ("*.asc", "*.gpg", "*.sig", "*.sign") are not.
bool IsChecksumFileName(std::string_view name);

// True for "*SUMS.asc" ("SHA256SUMS.asc", "release.SHA256SUMS.asc"): a list when its text is
// clear-signed, else the detached signature of the list without ".asc"; only its content tells.
bool IsClearSignedListName(std::string_view name);

// The method a checksum file's name implies ("SHA256SUMS", "b2sums.txt", "sha256sum.txt",
// "x.iso.sha256", "SHA256SUMS.asc"); null when the name implies none ("CHECKSUM", "*.DIGESTS",
// "*.sfv" and other names read lines of every method by tag or length).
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

// Takes apart the `text` of a checksum file named `name` as LoadChecksumFile does once it has
// read the file.
LoadResult ParseChecksumFile(std::string text, std::string_view name,
                             TextRule rule = TextRule::Utf8);

// Opens the checksum file `path` for reading by the rules of LoadChecksumFile: looked at first,
// so that a device is never opened, and checked again on the open file. The descriptor, which
// the caller closes, or -1 with the reason in `error` (and `errnoValue`).
int OpenChecksumFileToRead(const std::string& path, LoadError& error, int& errnoValue);
// Reads what is left of the checksum file open on `fd` to its end, appending it to `text`: up to
// `maxBytes` in all (TooLarge past that).
LoadError ReadOpenChecksumFile(int fd, std::size_t maxBytes, std::string& text, int& errnoValue);
// Reads the first `bytes` of the checksum file open on `fd` (less at its end) into `head`; `whole`
// says whether that was all of it.
LoadError ReadChecksumFileHead(int fd, std::size_t bytes, std::string& head, bool& whole,
                               int& errnoValue);

// Takes apart the lines of the checksum file named `name` by the rules of ParseChecksumFile, one
// at a time from `lines`, so that a list of any length is read in memory that does not grow
// with it. A line that holds a NUL names no file: it is improper.
class ChecksumEntryReader {
public:
    ChecksumEntryReader(ChecksumFileReader lines, std::string_view name);

    enum class Got { Entry, Improper, End };
    // The next entry or improper line; End at the end of the file or once reading has failed.
    Got Next(ChecksumEntry& entry, NumberedLine& improper);
    int Error() const { return lines_.Error(); }  // errno of the failed read, else 0
    bool ClearSigned() const { return lines_.ClearSigned(); }

private:
    ChecksumFileReader lines_;
    LineRules rules_;
    const MethodInfo* suffixMethod_ = nullptr;  // of a "NAME.sha256" file, which may hold
    std::string listedName_;                    // the hash of NAME alone
};

// A checksum file beside a file that lists it.
struct Listing {
    std::string checksumFileName;  // name in the folder, e.g. "SHA256SUMS"
    const MethodInfo* method = nullptr;
    std::string expected;
    bool clearSigned = false;  // the checksum file is clear-signed and unverified
};

// Looks in the folder of `filePath` for checksum files (by IsChecksumFileName, and clear-signed
// "*SUMS.asc") that list the file by its name, as "NAME" or "./NAME" (with a binary-mode "*"
// before it, "HASH *NAME"; in "HASH  *NAME" the star is part of the name); names with another
// folder never match. Only regular files (no symbolic links) up to kMaxChecksumFileBytes are
// read; unreadable ones are passed over. A "NAME.<method>" file is read only when NAME is the
// file's name with or without its last extension. At most 64 checksum files are read, in this
// order: "*SUMS", "NAME.<method>", "NAME.<method>sum", the other names that imply a method, then
// the generic names ("*.sfv", "checksums.txt", "*.DIGESTS", "CHECKSUM*"), each by name; a file
// that would take the bytes read past kListingBudgetBytes is passed over. Returns every listing
// found, strongest method first, then in that order; empty when none lists the file.
std::vector<Listing> FindListings(const std::string& filePath);

// Orders listings strongest method first; for one method, in the order they were given.
void SortByMethod(std::vector<Listing>& listings);

// One checksum file beside a file that lists it, with the bytes it was read as: a check of its
// signature must be over exactly these, never over a second read of the file.
struct ListedIn {
    std::string checksumFileName;
    std::string text;               // the file's content, as read once
    std::vector<Listing> listings;  // its listings of the file, strongest method first
};

// FindListings by checksum file: the files that list `filePath`, in the order they were read,
// each with its text.
std::vector<ListedIn> FindListingFiles(const std::string& filePath);

// The listings of the file `filePath` (its name only counts) in `text`, the content of the
// checksum file `listName`, strongest method first: FindListings' reading of one file's text
// (a list's signed text once its signature has been checked).
std::vector<Listing> ListingsInText(const std::string& listName, std::string text,
                                    std::string_view filePath);

// The checksum files whose listings of the strongest method (the first in `listings`, as
// FindListings orders them) do not all give the same value, in their order; empty when they
// agree. Listings of weaker methods never disagree with them.
std::vector<std::string> DisagreeingLists(const std::vector<Listing>& listings);

}  // namespace checksums
