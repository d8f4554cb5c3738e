// The cryptography of signify and minisign signatures, from libsodium: Ed25519 verification,
// BLAKE2b-512 and base64. A build without libsodium has none of it (ed25519_unavailable.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace signatures {

inline constexpr std::size_t kEd25519KeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;
inline constexpr std::size_t kBlake2b512Bytes = 64;

using Ed25519Key = std::array<std::uint8_t, kEd25519KeyBytes>;
using Ed25519Signature = std::array<std::uint8_t, kEd25519SignatureBytes>;
using Blake2b512 = std::array<std::uint8_t, kBlake2b512Bytes>;

// Whether the primitives can be used: libsodium is built in and set up (once, thread-safely).
bool Ed25519Available();

// Whether `signature` is `key`'s Ed25519 signature of `message`.
bool VerifyEd25519(const Ed25519Signature& signature, std::string_view message,
                   const Ed25519Key& key);

// The standard base64 text `text` (padding required, nothing else in it) decoded, when it holds
// exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text, std::size_t size);

// BLAKE2b with a 64-byte output over data given in pieces.
class Blake2b512Hash {
public:
    Blake2b512Hash();
    ~Blake2b512Hash();
    Blake2b512Hash(const Blake2b512Hash&) = delete;
    Blake2b512Hash& operator=(const Blake2b512Hash&) = delete;

    void Add(std::string_view bytes);
    Blake2b512 Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace signatures
