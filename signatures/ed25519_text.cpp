/*
 * Reads the text forms of signify and minisign keys and signatures into fixed-size fields. The
 * parsers take line after line off the front of one view, so each step sees only what is left, and
 * what remains at the end decides whether the file is refused. Nothing is verified here.
 */
#include "ed25519_text.h"

#include <algorithm>
#include <cstdio>

namespace signatures {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// The decoded line holds the algorithm, the key number, then the key or signature: 2 + 8 + 32 = 42
// bytes for a key, 2 + 8 + 64 = 74 for a signature.
constexpr std::size_t kAlgorithmBytes = 2;
constexpr std::size_t kKeyNumberBytes = 8;
// Longer comment lines are no tool's: both keep comments to about a kilobyte.
constexpr std::size_t kMaxCommentBytes = 8192;

// Takes one line off the front of `text`: nothing when no newline ends it; a carriage return
// before the newline is dropped.
std::optional<std::string_view> TakeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        // `text` stays untouched here, which TakeLastLine relies on to take the rest.
        return std::nullopt;
    }
    std::string_view line = text.substr(0, end);
    // Only the view moves, so `line` still points into the caller's text.
    text.remove_prefix(end + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// A line that ends the text may lack its newline.
std::string_view TakeLastLine(std::string_view& text) {
    if (std::optional<std::string_view> line = TakeLine(text)) {
        return *line;
    }
    std::string_view line = text;
    text = {};
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// Gives the comment without its prefix, or nothing for a missing line, another prefix or a line
// over the limit, which counts the prefix too.
std::optional<std::string> Comment(std::optional<std::string_view> line, std::string_view prefix) {
    if (!line || !line->starts_with(prefix) || line->size() > kMaxCommentBytes) {
        return std::nullopt;
    }
    return std::string(line->substr(prefix.size()));
}

// Does not check the range: `from` must hold N bytes after `offset`, which DecodeBase64 ensures by
// returning exactly the size asked for.
template <std::size_t N>
void CopyInto(std::array<std::uint8_t, N>& to, const std::vector<std::uint8_t>& from,
              std::size_t offset) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, to.begin());
}

}  // namespace

bool StartsAsEd25519Text(std::string_view bytes) {
    return bytes.starts_with(kUntrusted);
}

// Writes the bytes last to first, as a little-endian number: 01 02 and six zero bytes give
// "0000000000000201", cut to "201". When all are zero the search finds nothing, and the minimum
// keeps the last "0".
std::string KeyNumberText(const KeyNumber& number) {
    std::string text;
    for (auto byte = number.rbegin(); byte != number.rend(); ++byte) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", *byte);
        text += digits;
    }
    // minisign prints the number without leading zeros.
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
    return text.substr(first);
}

std::optional<PublicKeyFile> ParsePublicKey(std::string_view text) {
    PublicKeyFile file;
    std::optional<std::string> comment = Comment(TakeLine(text), kUntrusted);
    if (!comment) {
        return std::nullopt;
    }
    const std::string_view encoded = TakeLastLine(text);
    // A key file ends with its second line; further text refuses it.
    if (!text.empty()) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> bytes =
        DecodeBase64(encoded, kAlgorithmBytes + kKeyNumberBytes + kEd25519KeyBytes);
    if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return std::nullopt;
    }
    file.comment = std::move(*comment);
    CopyInto(file.number, *bytes, kAlgorithmBytes);
    CopyInto(file.key, *bytes, kAlgorithmBytes + kKeyNumberBytes);
    return file;
}

std::variant<Ed25519SignatureFile, std::string> ParseSignature(std::string_view text) {
    if (!Comment(TakeLine(text), kUntrusted)) {
        return std::string("its first line is no untrusted comment");
    }
    // Unlike a key's, this line must end in a newline, even when nothing follows.
    const std::optional<std::string_view> encoded = TakeLine(text);
    constexpr std::size_t kSize = kAlgorithmBytes + kKeyNumberBytes + kEd25519SignatureBytes;
    const std::optional<std::vector<std::uint8_t>> bytes =
        encoded ? DecodeBase64(*encoded, kSize) : std::nullopt;
    if (!bytes) {
        return std::string("its signature line is not base64 of a signature");
    }
    Ed25519SignatureFile file;
    CopyInto(file.number, *bytes, kAlgorithmBytes);
    CopyInto(file.signature, *bytes, kAlgorithmBytes + kKeyNumberBytes);
    // The second letter's case decides: "Ed" signs the data itself, "ED" its BLAKE2b-512.
    const bool legacy = (*bytes)[0] == 'E' && (*bytes)[1] == 'd';
    const bool prehashed = (*bytes)[0] == 'E' && (*bytes)[1] == 'D';
    if (!legacy && !prehashed) {
        return std::string("it names an unknown signature algorithm");
    }
    // An "Ed" signature fits both tools, so the start of the next line tells them apart.
    if (!text.starts_with(kTrusted)) {
        // signify: nothing more, or the signed text.
        if (!legacy) {
            return std::string("a prehashed signature without its trusted comment");
        }
        if (!text.empty()) {
            // Kept byte for byte, line ends included, since a signature depends on each byte.
            file.embedded = std::string(text);
        }
        return file;
    }
    file.form = legacy ? Ed25519SignatureFile::Form::MinisignLegacy
                       : Ed25519SignatureFile::Form::MinisignPrehashed;
    std::optional<std::string> trusted = Comment(TakeLine(text), kTrusted);
    if (!trusted) {
        return std::string("its trusted comment is too long or not ended");
    }
    const std::optional<std::vector<std::uint8_t>> global =
        DecodeBase64(TakeLastLine(text), kEd25519SignatureBytes);
    // Refuses text after the last line too, with the same message.
    if (!global || !text.empty()) {
        return std::string("its trusted comment's signature is not base64 of a signature");
    }
    // Without its prefix, as Judge appends it to the signature bytes.
    file.trustedComment = std::move(*trusted);
    CopyInto(file.globalSignature, *global, 0);
    return file;
}

}  // namespace signatures
