#include "signature_packets.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace signatures {

namespace {

constexpr unsigned kSignatureTag = 2;
constexpr unsigned kCompressedTag = 8;

// The length of a big-endian number of `width` bytes at `at`, or none past the end.
std::optional<std::size_t> BigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    if (at > bytes.size() || bytes.size() - at < width) {
        return std::nullopt;
    }
    std::size_t value = 0;
    for (std::size_t index = 0; index < width; ++index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
    }
    return value;
}

// Walks the packet headers of the binary `bytes`, skipping each packet's body.
void CountBinary(std::string_view bytes, PacketCount& count) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto header = static_cast<unsigned char>(bytes[at++]);
        if ((header & 0x80) == 0) {
            return;
        }
        unsigned tag = 0;
        std::optional<std::size_t> length;
        bool partial = false;
        if ((header & 0x40) != 0) {
            tag = header & 0x3f;
            // New format: one, two or five length bytes, or partial lengths chained.
            for (;;) {
                if (at >= bytes.size()) {
                    return;
                }
                const auto first = static_cast<unsigned char>(bytes[at++]);
                std::size_t part = 0;
                partial = false;
                if (first < 192) {
                    part = first;
                } else if (first < 224) {
                    const std::optional<std::size_t> second = BigEndian(bytes, at, 1);
                    if (!second) {
                        return;
                    }
                    part = ((first - 192u) << 8) + *second + 192;
                    at += 1;
                } else if (first == 255) {
                    const std::optional<std::size_t> four = BigEndian(bytes, at, 4);
                    if (!four) {
                        return;
                    }
                    part = *four;
                    at += 4;
                } else {
                    part = std::size_t{1} << (first & 0x1f);
                    partial = true;
                }
                if (part > bytes.size() - at) {
                    length = part;  // cut short: counted, then the walk ends
                    break;
                }
                at += part;
                if (!partial) {
                    length = 0;
                    break;
                }
            }
        } else {
            tag = (header >> 2) & 0x0f;
            switch (header & 0x03) {
                case 0:
                    length = BigEndian(bytes, at, 1);
                    at += 1;
                    break;
                case 1:
                    length = BigEndian(bytes, at, 2);
                    at += 2;
                    break;
                case 2:
                    length = BigEndian(bytes, at, 4);
                    at += 4;
                    break;
                default:
                    length = bytes.size() - at;  // to the end of the file
                    break;
            }
            if (!length) {
                return;
            }
        }
        if (tag == kSignatureTag) {
            ++count.signatures;
        } else if (tag == kCompressedTag) {
            count.compressed = true;
        }
        if (*length > bytes.size() - at) {
            return;
        }
        at += *length;
    }
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Splits `text` into lines, without their line ends or trailing blanks.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line) {
        if (done_) {
            return false;
        }
        const std::size_t end = text_.find('\n');
        line = text_.substr(0, end);
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (end == std::string_view::npos) {
            done_ = true;
        } else {
            text_.remove_prefix(end + 1);
        }
        return true;
    }

private:
    std::string_view text_;
    bool done_ = false;
};

// The bytes of one armoured block whose BEGIN line was just read: header lines up to the first
// empty line (or the first line that is no header), then base64 up to the checksum line or END.
std::string Dearmour(Lines& lines) {
    std::string bytes;
    std::string_view line;
    bool inHeaders = true;
    std::uint32_t bits = 0;
    int bitCount = 0;
    while (lines.Next(line)) {
        if (line.starts_with("-----END PGP ")) {
            break;
        }
        if (inHeaders) {
            if (line.empty()) {
                inHeaders = false;
                continue;
            }
            if (line.find(": ") != std::string_view::npos) {
                continue;
            }
            inHeaders = false;
        }
        if (line.starts_with('=')) {
            break;  // the checksum line: the data ends here
        }
        for (const char c : line) {
            const int value = Base64Value(c);
            if (value < 0) {
                if (c == '=') {
                    break;  // padding ends the data
                }
                continue;
            }
            bits = (bits << 6) | static_cast<std::uint32_t>(value);
            bitCount += 6;
            if (bitCount >= 8) {
                bitCount -= 8;
                bytes.push_back(static_cast<char>((bits >> bitCount) & 0xff));
            }
        }
    }
    return bytes;
}

}  // namespace

PacketCount CountSignaturePackets(std::string_view file) {
    // Read both ways and the larger count taken: a binary file may hold a line that looks like
    // armour, and text may start with a byte that looks like a packet (a byte order mark).
    PacketCount binary;
    CountBinary(file, binary);
    // Every armoured block counts; the signed text of a clear-signed message is skipped (a line
    // of it that starts with dashes is escaped, "- -----", so none is taken for armour).
    PacketCount armoured;
    Lines lines(file);
    std::string_view line;
    while (lines.Next(line)) {
        if (line.starts_with("\xef\xbb\xbf")) {
            line.remove_prefix(3);  // a byte order mark an editor put before the armour
        }
        if (line.starts_with("-----BEGIN PGP ") && line != "-----BEGIN PGP SIGNED MESSAGE-----") {
            CountBinary(Dearmour(lines), armoured);
        }
    }
    return PacketCount{std::max(binary.signatures, armoured.signatures),
                       binary.compressed || armoured.compressed};
}

}  // namespace signatures
