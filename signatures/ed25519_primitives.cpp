/*
 * Puts libsodium's verification, base64 and BLAKE2b behind the project's own types. Verifying and
 * decoding fail when the library could not be set up; the hash does not ask, so its users call
 * Ed25519Available first.
 */
#include "ed25519_primitives.h"

#include <sodium.h>

namespace signatures {

namespace {

const unsigned char* BytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

bool Ed25519Available() {
    // sodium_init may be called from several threads; it answers 1 once set up.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool VerifyEd25519(const Ed25519Signature& signature, std::string_view message,
                   const Ed25519Key& key) {
    return Ed25519Available() && crypto_sign_verify_detached(signature.data(), BytesOf(message),
                                                             message.size(), key.data()) == 0;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text, std::size_t size) {
    if (!Ed25519Available()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    // `decoded` catches a text that holds too little, and `end` one with something left after the
    // base64: with a size of 42, a text of 41 bytes decodes without error but is refused.
    std::size_t decoded = 0;
    const char* end = nullptr;
    // A text that holds more than `size` bytes fails here: the output has no room for them.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &decoded,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        decoded != size || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return bytes;
}

// Defined here so that the header needs no sodium.h.
struct Blake2b512Hash::State {
    crypto_generichash_state sodium{};
};

Blake2b512Hash::Blake2b512Hash() : state_(std::make_unique<State>()) {
    // No key: the plain hash.
    crypto_generichash_init(&state_->sodium, nullptr, 0, kBlake2b512Bytes);
}

// Defined where State is complete, as unique_ptr needs to delete it.
Blake2b512Hash::~Blake2b512Hash() = default;

void Blake2b512Hash::Add(std::string_view bytes) {
    crypto_generichash_update(&state_->sodium, BytesOf(bytes), bytes.size());
}

Blake2b512 Blake2b512Hash::Finish() {
    Blake2b512 digest{};
    crypto_generichash_final(&state_->sodium, digest.data(), digest.size());
    return digest;
}

}  // namespace signatures
