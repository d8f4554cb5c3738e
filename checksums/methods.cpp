/*
 * Keeps the known methods in one constant table and finds them by name, result length or engine
 * number, scanning from the front and stopping at the first match. The pointers handed out lead
 * into that table, so they stay valid while the program runs and are not the caller's to free.
 */
#include "methods.h"

#include <array>
#include <cctype>

namespace checksums {

namespace {

// The order matters: SHA512 stands before BLAKE2b so that a search for 128 digits meets it first,
// and BLAKE2b must stay last because MethodByName takes the last entry for its other names.
constexpr std::array<MethodInfo, 7> kMethods{{
    {Method::Crc16, "CRC16", 4, 1, "CRC16"},
    {Method::Crc32, "CRC32", 8, 2, "CRC32"},
    {Method::Md5, "MD5", 32, 3, "MD5"},
    {Method::Sha1, "SHA1", 40, 4, "SHA-1"},
    {Method::Sha256, "SHA256", 64, 5, "SHA-256"},
    {Method::Sha512, "SHA512", 128, 6, "SHA-512"},
    {Method::Blake2b, "BLAKE2b", 128, 7, "BLAKE2b-512"},
}};

// Other names of BLAKE2b-512: its length spelt out, and the short form of "b2sum" and "B2SUMS".
constexpr std::string_view kBlake2bNames[] = {"BLAKE2B512", "BLAKE2B-512", "B2"};

// Without regard to case, and without the dash that "sha-256" may carry after its letters.
bool SameName(std::string_view name, std::string_view tag) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Index 3 is the place right after "SHA": "sha-256" matches SHA256, but "sha2-56" has its
        // dash at index 4 and fails.
        if (c == '-' && i == 3 && tag.starts_with("SHA")) {
            continue;
        }
        if (at >= tag.size() || std::toupper(static_cast<unsigned char>(c)) !=
                                    std::toupper(static_cast<unsigned char>(tag[at]))) {
            return false;
        }
        ++at;
    }
    // Refuses a mere beginning: "sha25" stops at 5 of the 6 characters of SHA256.
    return at == tag.size();
}

}  // namespace

std::span<const MethodInfo> Methods() {
    return kMethods;
}

const MethodInfo* MethodByName(std::string_view name) {
    for (const MethodInfo& method : kMethods) {
        if (SameName(name, method.tag)) {
            return &method;
        }
    }
    for (const std::string_view other : kBlake2bNames) {
        if (SameName(name, other)) {
            return &kMethods.back();
        }
    }
    return nullptr;
}

const MethodInfo* MethodByHexLength(std::size_t digits) {
    for (const MethodInfo& method : kMethods) {
        if (method.hexLength == digits) {
            return &method;
        }
    }
    return nullptr;
}

const MethodInfo* MethodByEngineNumber(int number) {
    for (const MethodInfo& method : kMethods) {
        if (method.engineNumber == number) {
            return &method;
        }
    }
    return nullptr;
}

}  // namespace checksums
