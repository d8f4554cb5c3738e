#include "methods.h"

#include <array>
#include <cctype>

namespace checksums {

namespace {

// In the order of Method; the engine numbers are those of sumworks.h.
constexpr std::array<MethodInfo, 16> kMethods{{
    {Method::Crc16, "CRC16", 4, 1, "CRC16"},
    {Method::Crc32, "CRC32", 8, 2, "CRC32"},
    {Method::Xxh3_64, "XXH3", 16, 15, "XXH3-64"},
    {Method::Xxh128, "XXH128", 32, 16, "XXH128"},
    {Method::Md5, "MD5", 32, 3, "MD5"},
    {Method::Sha1, "SHA1", 40, 4, "SHA-1"},
    {Method::Sha224, "SHA224", 56, 9, "SHA-224"},
    {Method::Sha3_224, "SHA3-224", 56, 11, "SHA3-224"},
    {Method::Sha256, "SHA256", 64, 5, "SHA-256"},
    {Method::Sha3_256, "SHA3-256", 64, 12, "SHA3-256"},
    {Method::Blake3, "BLAKE3", 64, 8, "BLAKE3"},
    {Method::Sha384, "SHA384", 96, 10, "SHA-384"},
    {Method::Sha3_384, "SHA3-384", 96, 13, "SHA3-384"},
    {Method::Sha512, "SHA512", 128, 6, "SHA-512"},
    {Method::Sha3_512, "SHA3-512", 128, 14, "SHA3-512"},
    {Method::Blake2b, "BLAKE2b", 128, 7, "BLAKE2b-512"},
}};

const MethodInfo& InfoOf(Method id) {
    return kMethods[static_cast<std::size_t>(id)];
}

// Other names: BLAKE2b-512's length spelt out and the short form of "b2sum" and "B2SUMS", the
// short form of "b3sum" and "B3SUMS", and XXH3's length spelt out.
struct OtherName {
    std::string_view name;
    Method method;
};
constexpr OtherName kOtherNames[] = {
    {"BLAKE2B512", Method::Blake2b}, {"BLAKE2B-512", Method::Blake2b}, {"B2", Method::Blake2b},
    {"B3", Method::Blake3},          {"XXH3-64", Method::Xxh3_64},     {"XXH3_64", Method::Xxh3_64},
};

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
    for (const OtherName& other : kOtherNames) {
        if (SameName(name, other.name)) {
            return &InfoOf(other.method);
        }
    }
    return nullptr;
}

// The classic method of a length is the one the engine numbered first.
const MethodInfo* MethodByHexLength(std::size_t digits) {
    const MethodInfo* classic = nullptr;
    for (const MethodInfo& method : kMethods) {
        if (method.hexLength == digits &&
            (classic == nullptr || method.engineNumber < classic->engineNumber)) {
            classic = &method;
        }
    }
    return classic;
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
