// A build without libsodium: no signify or minisign signature can be checked.
#include "ed25519_primitives.h"

namespace signatures {

struct Blake2b512Hash::State {};

bool Ed25519Available() {
    return false;
}

bool VerifyEd25519(const Ed25519Signature&, std::string_view, const Ed25519Key&) {
    return false;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view, std::size_t) {
    return std::nullopt;
}

Blake2b512Hash::Blake2b512Hash() = default;
Blake2b512Hash::~Blake2b512Hash() = default;
void Blake2b512Hash::Add(std::string_view) {}
Blake2b512 Blake2b512Hash::Finish() {
    return {};
}

}  // namespace signatures
