#include "methods.h"

#include <array>
#include <cctype>

namespace checksums {

namespace {

constexpr std::array<MethodInfo, 6> kMethods{{
    {Method::Crc16, "CRC16", 4},
    {Method::Crc32, "CRC32", 8},
    {Method::Md5, "MD5", 32},
    {Method::Sha1, "SHA1", 40},
    {Method::Sha256, "SHA256", 64},
    {Method::Sha512, "SHA512", 128},
}};

// Upper case without the dash that "sha-256" may carry after its letters.
bool SameName(std::string_view name, std::string_view tag) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '-' && i == 3 && tag.starts_with("SHA")) {
            continue;
        }
        if (at >= tag.size() ||
            std::toupper(static_cast<unsigned char>(c)) != static_cast<unsigned char>(tag[at])) {
            return false;
        }
        ++at;
    }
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

}  // namespace checksums
