// The seven methods as checksum files name them, by tag and by the length of their results.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace checksums {

// From the weakest to the strongest, so that of two methods the larger one is the stronger.
// BLAKE2b-512 comes last: its results are as long as SHA-512's, and it is the newer of the two.
enum class Method { Crc16, Crc32, Md5, Sha1, Sha256, Sha512, Blake2b };

struct MethodInfo {
    Method id;
    std::string_view tag;          // the name in BSD-style lines: "SHA256 (NAME) = HASH"
    std::size_t hexLength;         // digits of the result text
    int engineNumber;              // the engine's method number (SW_METHOD_*)
    std::string_view displayName;  // as the program's method list shows it: "SHA-256"
};

// Every method, in the order of Method.
std::span<const MethodInfo> Methods();
// By name without regard to case: crc16, crc32, md5, sha1/sha-1, sha256/sha-256, sha512/sha-512,
// blake2b/blake2b512/blake2b-512/b2. Null for anything else.
const MethodInfo* MethodByName(std::string_view name);
// The method whose result has `digits` hexadecimal digits; null when none has. 128 digits are
// SHA-512's: a BLAKE2b-512 value is known as one only by its tag, header or file name.
const MethodInfo* MethodByHexLength(std::size_t digits);
// By the engine's method number; null for a number outside 1..7.
const MethodInfo* MethodByEngineNumber(int number);

}  // namespace checksums
