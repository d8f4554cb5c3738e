// The text forms of signify and minisign keys and signatures. Both are lines of the form
//   untrusted comment: TEXT
//   BASE64 of: two algorithm letters, an 8-byte key number, then the key or signature
// A signify signature may hold the signed text after its two lines (it then covers exactly
// what follows the second line's newline). A minisign signature goes on with
//   trusted comment: TEXT
//   BASE64 of a 64-byte signature over (the signature's 64 bytes + TEXT)
// and its algorithm is "Ed" (over the data itself) or "ED" (over the data's BLAKE2b-512).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ed25519_primitives.h"

namespace signatures {

using KeyNumber = std::array<std::uint8_t, 8>;

// Whether `bytes` begin as a signify or minisign file: "untrusted comment: ".
bool StartsAsEd25519Text(std::string_view bytes);

// The key number as minisign prints it: the 8 bytes read as a little-endian number, in upper-case
// hex digits without leading zeros.
std::string KeyNumberText(const KeyNumber& number);

struct PublicKeyFile {
    std::string comment;  // the untrusted comment, without "untrusted comment: "
    KeyNumber number{};
    Ed25519Key key{};
};

// A public key file of either tool; nothing when `text` is none.
std::optional<PublicKeyFile> ParsePublicKey(std::string_view text);

struct Ed25519SignatureFile {
    enum class Form {
        Signify,            // over the data itself
        MinisignLegacy,     // "Ed": over the data itself
        MinisignPrehashed,  // "ED": over the data's BLAKE2b-512
    };
    Form form = Form::Signify;
    KeyNumber number{};
    Ed25519Signature signature{};
    // signify: the signed text that follows the two lines, when there is any.
    std::optional<std::string> embedded;
    // minisign: the trusted comment (without "trusted comment: ") and its signature.
    std::string trustedComment;
    Ed25519Signature globalSignature{};
};

// A signature file of either tool, or in words why `text` is none.
std::variant<Ed25519SignatureFile, std::string> ParseSignature(std::string_view text);

}  // namespace signatures
