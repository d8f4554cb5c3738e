// Lines of checksum files: the GNU form "HASH  NAME" (or "HASH *NAME"), the BSD form
// "TAG (NAME) = HASH", and the SFV form "NAME CRC32", with clear-signed files unwrapped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "methods.h"

namespace checksums {

// How a GNU line parts its hash from its name: "HASH NAME" (one blank), or "HASH  NAME" and
// "HASH *NAME" (a blank and a mode marker). A line like "HASH  NAME" reads as either.
enum class NameSeparator { Either, OneBlank, BlankAndMarker };

struct ChecksumLine {
    const MethodInfo* method = nullptr;
    std::string expected;  // hexadecimal digits as written
    std::string name;      // unescaped
    // Of a GNU line, the form it was read in; Either for the other forms.
    NameSeparator separator = NameSeparator::Either;
};

struct LineRules {
    const MethodInfo* onlyMethod = nullptr;  // accept lines of this method only
    bool sfvFirst = false;                   // read "NAME HASH" before "HASH NAME" (.sfv files)
    // Read as the coreutils tools read: a tag only as they write it ("SHA256", not "sha256"),
    // and a single character after the hash's blank is a name ("HASH *" names "*").
    bool asTheTools = false;
    // Either: each GNU line in its own form. Otherwise every GNU line in this one, as the
    // coreutils tools read a run's lines in the form of the first: in the marker form a
    // one-blank line is refused, in the one-blank form "HASH  NAME" names " NAME".
    NameSeparator separator = NameSeparator::Either;
};

// The rules for the lines of the checksum file `fileName`: a ".sfv" file (in any letter case) is
// read "NAME HASH" first, since an SFV name may itself look like a hash.
LineRules RulesForFile(std::string_view fileName, const MethodInfo* onlyMethod);

// One line without its line end. Nullopt when it is none of the three forms.
std::optional<ChecksumLine> ParseChecksumLine(std::string_view line, const LineRules& rules);

struct NumberedLine {
    std::size_t number = 0;  // 1-based, in the file as stored
    std::string text;        // without its line end
};

// Which lines a checksum file's reader leaves out as comments. Lenient: blank-only lines and
// those whose first non-blank is "#" or ";". Coreutils: only empty lines and those that start
// with "#", as the coreutils tools leave them out; a blank-only, indented or ";" line is then
// handed on, to be found no checksum line.
enum class CommentLines { Lenient, Coreutils };

// Reads a checksum file as a stream, one line at a time, in memory that does not grow with the
// file's length: a carriage return before the line feed is dropped, blank lines and comments
// are left out (see CommentLines), and of a clear-signed message only the signed text remains
// (armour, headers and signature skipped, dash-escaping undone). Armour that is broken drops
// nothing unseen: a line that is no armour header is read as signed text, and a line inside
// the signature that is no part of one is read as a line of the file.
class ChecksumFileReader {
public:
    // Reads from `fd`, which stays the caller's.
    explicit ChecksumFileReader(int fd);
    // Reads `head`, the bytes already taken from `fd`, then the rest of `fd`.
    ChecksumFileReader(int fd, std::string head);
    // Reads the whole text of a checksum file already in memory.
    explicit ChecksumFileReader(std::string text);

    // The next line to read as a checksum line; false at the end of the file or once reading
    // has failed (Error() then says why).
    bool Next(NumberedLine& line);
    void SetCommentLines(CommentLines comments) { comments_ = comments; }
    int Error() const { return error_; }               // errno of the failed read, else 0
    bool ClearSigned() const { return clearSigned_; }  // a signature was met; nobody verified it

    // The rules to read the line Next just gave by. Some lists hold the results of methods of
    // the same length one after another (SHA-512 and BLAKE2b-512 both have 128 digits) under
    // comments "# SHA512 HASH", "# BLAKE2B HASH": below such a header only lines of its method
    // count, read by its result length. Nullopt when the header names a method that `rules`
    // exclude or that this library does not know: the line is then no checksum line.
    std::optional<LineRules> RulesForLine(const LineRules& rules) const;

private:
    enum class Place { Plain, SignedHeaders, SignedText, Signature };

    bool NextRawLine(std::string& text);

    int fd_;
    std::string buffer_;
    std::size_t begin_ = 0;     // of the unread bytes in buffer_
    std::size_t searched_ = 0;  // buffer_ holds no line feed from begin_ up to here
    bool ended_ = false;
    int error_ = 0;
    std::size_t number_ = 0;
    Place place_ = Place::Plain;
    CommentLines comments_ = CommentLines::Lenient;
    bool clearSigned_ = false;
    bool underHeader_ = false;
    const MethodInfo* headerMethod_ = nullptr;
};

}  // namespace checksums
