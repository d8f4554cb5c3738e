// The six methods as checksum files name them, by tag and by the length of their results.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace checksums {

// From the weakest to the strongest, so that of two methods the larger one is the stronger.
enum class Method { Crc16, Crc32, Md5, Sha1, Sha256, Sha512 };

struct MethodInfo {
    Method id;
    std::string_view tag;   // the name in BSD-style lines: "SHA256 (NAME) = HASH"
    std::size_t hexLength;  // digits of the result text
};

// Every method, in the order of Method.
std::span<const MethodInfo> Methods();
// By name without regard to case: crc16, crc32, md5, sha1/sha-1, sha256/sha-256, sha512/sha-512.
// Null for anything else.
const MethodInfo* MethodByName(std::string_view name);
// The method whose result has `digits` hexadecimal digits; null when none has.
const MethodInfo* MethodByHexLength(std::size_t digits);

}  // namespace checksums
