// The six methods as the command line names them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

struct MethodInfo {
    int32_t engineMethod;   // SW_METHOD_*
    std::string_view tag;   // the name in BSD-style lines: "SHA256 (NAME) = HASH"
    std::size_t hexLength;  // digits of the result text
};

// By name without regard to case: crc16, crc32, md5, sha1/sha-1, sha256/sha-256, sha512/sha-512.
// Null for anything else.
const MethodInfo* MethodByName(std::string_view name);
// The method whose result has `digits` hexadecimal digits; null when none has.
const MethodInfo* MethodByHexLength(std::size_t digits);
const MethodInfo& DefaultMethod();

}  // namespace cli
