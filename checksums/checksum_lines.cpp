#include "checksum_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <utility>

#include "name_escape.h"

namespace checksums {

namespace {

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool AllHex(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsHexDigit);
}

// The method that a hash of `digits` digits stands for under `rules`, or null.
const MethodInfo* MethodForDigits(std::size_t digits, const LineRules& rules) {
    if (rules.onlyMethod != nullptr) {
        return rules.onlyMethod->hexLength == digits ? rules.onlyMethod : nullptr;
    }
    return MethodByHexLength(digits);
}

std::optional<std::string> NameOf(std::string_view written, bool escaped) {
    if (written.empty()) {
        return std::nullopt;
    }
    if (escaped) {
        return UnescapeName(written);
    }
    return std::string(written);
}

// Where the "(" of a "TAG (NAME) = HASH" line is, and the method its TAG names: null when the line
// is no such line, so that a name holding "(" cannot turn a GNU or SFV line into one. One blank
// may stand between the tag and "(", or none as in OpenSSL's "MD5(NAME)= HASH".
std::pair<const MethodInfo*, std::size_t> TagOf(std::string_view line) {
    const std::size_t open = line.find('(');
    if (open == std::string_view::npos) {
        return {nullptr, 0};
    }
    std::string_view tag = line.substr(0, open);
    if (tag.ends_with(' ')) {
        tag.remove_suffix(1);
    }
    return {tag.empty() ? nullptr : MethodByName(tag), open};
}

// The rest of a tagged line, read as the coreutils tools read it: the name runs to the last ")"
// of the line, and blanks may stand on either side of the "=" or none.
std::optional<ChecksumLine> ParseTagged(std::string_view line, const MethodInfo& method,
                                        std::size_t open, bool escaped, const LineRules& rules) {
    if (rules.onlyMethod != nullptr && &method != rules.onlyMethod) {
        return std::nullopt;
    }
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos || close <= open) {
        return std::nullopt;
    }
    std::size_t at = close + 1;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    if (at == line.size() || line[at] != '=') {
        return std::nullopt;
    }
    ++at;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    const std::string_view hash = line.substr(at);
    if (hash.size() != method.hexLength || !AllHex(hash)) {
        return std::nullopt;
    }
    std::optional<std::string> name = NameOf(line.substr(open + 1, close - open - 1), escaped);
    if (!name) {
        return std::nullopt;
    }
    return ChecksumLine{&method, std::string(hash), std::move(*name)};
}

// "HASH  NAME", "HASH *NAME" or "HASH NAME".
std::optional<ChecksumLine> ParseGnu(std::string_view line, bool escaped, const LineRules& rules) {
    std::size_t end = 0;
    while (end < line.size() && IsHexDigit(line[end])) {
        ++end;
    }
    if (end == line.size() || !IsBlank(line[end])) {
        return std::nullopt;
    }
    const MethodInfo* method = MethodForDigits(end, rules);
    if (method == nullptr) {
        return std::nullopt;
    }
    const std::string_view rest = line.substr(end + 1);
    const bool oneCharacterName = rules.asTheTools && rest.size() == 1;
    NameSeparator form = !oneCharacterName && (rest.starts_with(' ') || rest.starts_with('*'))
                             ? NameSeparator::BlankAndMarker
                             : NameSeparator::OneBlank;
    if (rules.separator == NameSeparator::BlankAndMarker && form == NameSeparator::OneBlank) {
        return std::nullopt;
    }
    if (rules.separator == NameSeparator::OneBlank) {
        form = NameSeparator::OneBlank;
    }
    std::optional<std::string> name =
        NameOf(rest.substr(form == NameSeparator::BlankAndMarker ? 1 : 0), escaped);
    if (!name) {
        return std::nullopt;
    }
    return ChecksumLine{method, std::string(line.substr(0, end)), std::move(*name), form};
}

// "NAME CRC32": the last word is the CRC-32, the name is everything before its blanks. Only the
// line's end is looked at, whatever its length.
std::optional<ChecksumLine> ParseSfv(std::string_view line, const LineRules& rules) {
    const MethodInfo* crc32 = MethodByName("crc32");
    if (rules.onlyMethod != nullptr && rules.onlyMethod != crc32) {
        return std::nullopt;
    }
    const std::size_t digits = crc32->hexLength;
    if (line.size() <= digits || !IsBlank(line[line.size() - digits - 1])) {
        return std::nullopt;
    }
    const std::string_view hash = line.substr(line.size() - digits);
    if (!AllHex(hash)) {
        return std::nullopt;
    }
    std::size_t nameEnd = line.size() - digits - 1;
    while (nameEnd > 0 && IsBlank(line[nameEnd - 1])) {
        --nameEnd;
    }
    if (nameEnd == 0) {
        return std::nullopt;
    }
    return ChecksumLine{crc32, std::string(hash), std::string(line.substr(0, nameEnd))};
}

constexpr std::string_view kSignedStart = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view kSignatureStart = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view kSignatureEnd = "-----END PGP SIGNATURE-----";
constexpr std::size_t kReadBlock = 64 * 1024;

// "Hash: SHA256": the keys that armour may carry. Other "Key: value" lines may be the names of
// files, so they are not taken for armour.
bool IsArmourHeader(std::string_view text) {
    constexpr std::string_view kKeys[] = {"Hash",    "Charset",   "Comment",
                                          "Version", "MessageID", "NotDashEscaped"};
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view key = text.substr(0, colon);
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// A line of a signature's body: radix-64 digits and '=' only; checksum lines always hold blanks.
bool IsRadix64(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/' || c == '=';
    });
}

// Whether the comment `text` (its '#' the first non-blank) is "# NAME HASH": exactly a name and
// "HASH", which says which method the lines below it are of; `method` is then the named one,
// null when this library does not know it.
bool IsMethodHeader(std::string_view text, const MethodInfo*& method) {
    text.remove_prefix(text.find('#') + 1);
    std::string_view words[3];
    std::size_t count = 0;
    while (count < 3) {
        const std::size_t from = text.find_first_not_of(" \t");
        if (from == std::string_view::npos) {
            break;
        }
        const std::size_t to = std::min(text.find_first_of(" \t", from), text.size());
        words[count++] = text.substr(from, to - from);
        text.remove_prefix(to);
    }
    const auto isHash = [](std::string_view word) {
        return word.size() == 4 && std::equal(word.begin(), word.end(), "HASH", [](char c, char h) {
                   return std::toupper(static_cast<unsigned char>(c)) == h;
               });
    };
    if (count != 2 || !isHash(words[1])) {
        return false;
    }
    method = MethodByName(words[0]);
    return true;
}

}  // namespace

LineRules RulesForFile(std::string_view fileName, const MethodInfo* onlyMethod) {
    constexpr std::string_view kSfv = ".sfv";
    const bool sfv =
        fileName.size() >= kSfv.size() &&
        std::equal(kSfv.begin(), kSfv.end(), fileName.end() - kSfv.size(), [](char suffix, char c) {
            return suffix == std::tolower(static_cast<unsigned char>(c));
        });
    return LineRules{onlyMethod, sfv};
}

std::optional<ChecksumLine> ParseChecksumLine(std::string_view line, const LineRules& rules) {
    while (!line.empty() && IsBlank(line.front())) {
        line.remove_prefix(1);
    }
    if (rules.sfvFirst) {
        if (auto sfv = ParseSfv(line, rules)) {
            return sfv;
        }
    }
    const bool escaped = line.starts_with('\\');
    const std::string_view body = escaped ? line.substr(1) : line;
    // A line that starts with a method's tag is read as a tagged line or not at all.
    if (const auto [tag, open] = TagOf(body); tag != nullptr) {
        std::string_view written = body.substr(0, open);
        if (written.ends_with(' ')) {
            written.remove_suffix(1);
        }
        // b2sum also writes the result length into the tag: "BLAKE2b-512".
        if (rules.asTheTools && written != tag->tag &&
            !(tag->id == Method::Blake2b && written == "BLAKE2b-512")) {
            return std::nullopt;
        }
        return ParseTagged(body, *tag, open, escaped, rules);
    }
    if (auto gnu = ParseGnu(body, escaped, rules)) {
        return gnu;
    }
    return rules.sfvFirst ? std::nullopt : ParseSfv(line, rules);
}

ChecksumFileReader::ChecksumFileReader(int fd) : fd_(fd) {}

ChecksumFileReader::ChecksumFileReader(int fd, std::string head)
    : fd_(fd), buffer_(std::move(head)) {}

ChecksumFileReader::ChecksumFileReader(std::string text)
    : fd_(-1), buffer_(std::move(text)), ended_(true) {}

bool ChecksumFileReader::NextRawLine(std::string& text) {
    for (;;) {
        // Only what came since the last look can hold the line feed: a line longer than one
        // read is searched once, not once per read.
        const std::size_t end = buffer_.find('\n', std::max(begin_, searched_));
        if (end != std::string::npos || (ended_ && begin_ < buffer_.size())) {
            const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
            if (begin_ == 0 && stop > kReadBlock) {
                // A line longer than a read is handed over, not copied; what follows it stays.
                std::string rest =
                    end == std::string::npos ? std::string() : buffer_.substr(end + 1);
                buffer_.resize(stop);
                text.swap(buffer_);
                buffer_ = std::move(rest);
                begin_ = 0;
            } else {
                text.assign(buffer_, begin_, stop - begin_);
                begin_ = end == std::string::npos ? buffer_.size() : end + 1;
            }
            searched_ = begin_;
            return true;
        }
        if (ended_) {
            return false;
        }
        // Keep the start of an unfinished line and read more after it.
        buffer_.erase(0, begin_);
        begin_ = 0;
        const std::size_t kept = buffer_.size();
        searched_ = kept;
        buffer_.resize(kept + kReadBlock);
        ssize_t got = 0;
        do {
            got = read(fd_, buffer_.data() + kept, kReadBlock);
        } while (got < 0 && errno == EINTR);
        buffer_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) {
            // What was read before the failure still counts; the unfinished line does not.
            error_ = errno;
            ended_ = true;
            buffer_.clear();
            return false;
        }
        ended_ = got == 0;
    }
}

bool ChecksumFileReader::Next(NumberedLine& line) {
    std::string& text = line.text;
    while (NextRawLine(text)) {
        line.number = ++number_;
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        switch (place_) {
            case Place::Plain:
                if (text == kSignedStart) {
                    place_ = Place::SignedHeaders;
                    clearSigned_ = true;
                    continue;
                }
                break;
            case Place::SignedHeaders:  // "Hash: SHA256" and the like, up to a blank line
                if (text.empty()) {
                    place_ = Place::SignedText;
                    continue;
                }
                if (IsArmourHeader(text)) {
                    continue;
                }
                place_ = Place::SignedText;  // no blank line: the signed text starts here
                [[fallthrough]];
            case Place::SignedText:
                if (text == kSignatureStart) {
                    place_ = Place::Signature;
                    continue;
                }
                if (text.starts_with("- ")) {
                    text.erase(0, 2);
                }
                break;
            case Place::Signature:
                if (text == kSignatureEnd) {
                    place_ = Place::Plain;
                    continue;
                }
                if (text.empty() || IsArmourHeader(text) || IsRadix64(text)) {
                    continue;
                }
                break;
        }
        const std::size_t first = text.find_first_not_of(" \t");
        const bool comment =
            comments_ == CommentLines::Coreutils
                ? text.empty() || text.front() == '#'
                : first == std::string::npos || text[first] == '#' || text[first] == ';';
        if (!comment) {
            return true;
        }
        if (first != std::string::npos && text[first] == '#' &&
            IsMethodHeader(text, headerMethod_)) {
            underHeader_ = true;
        }
    }
    return false;
}

std::optional<LineRules> ChecksumFileReader::RulesForLine(const LineRules& rules) const {
    if (!underHeader_) {
        return rules;
    }
    if (headerMethod_ == nullptr ||
        (rules.onlyMethod != nullptr && rules.onlyMethod != headerMethod_)) {
        return std::nullopt;
    }
    LineRules underIt = rules;
    underIt.onlyMethod = headerMethod_;
    return underIt;
}

}  // namespace checksums
