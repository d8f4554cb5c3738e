// The methods as checksum files name them, by tag and by the length of their results.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace checksums {

// From the weakest to the strongest, so that of two methods the larger one is the stronger: the
// checksums against accidents (the CRCs, then XXH3), then the message digests by the length of
// their results; of equal lengths the older method first, the newer after it (BLAKE2b-512 after
// SHA-512 and SHA3-512, BLAKE3 after SHA-256 and SHA3-256).
enum class Method {
    Crc16,
    Crc32,
    Xxh3_64,
    Xxh128,
    Md5,
    Sha1,
    Sha224,
    Sha3_224,
    Sha256,
    Sha3_256,
    Blake3,
    Sha384,
    Sha3_384,
    Sha512,
    Sha3_512,
    Blake2b,
};

struct MethodInfo {
    Method id;
    std::string_view tag;          // the name in BSD-style lines: "SHA256 (NAME) = HASH"
    std::size_t hexLength;         // digits of the result text
    int engineNumber;              // the engine's method number (SW_METHOD_*)
    std::string_view displayName;  // as the program's method list shows it: "SHA-256"
};

// Every method, in the order of Method.
std::span<const MethodInfo> Methods();
// By name without regard to case: its tag, "sha-256" for "sha256" and the like, and
// blake2b512/blake2b-512/b2 for BLAKE2b-512, b3 for BLAKE3, xxh3-64 for XXH3. Null for anything
// else.
const MethodInfo* MethodByName(std::string_view name);
// The method whose result has `digits` hexadecimal digits; null when none has. Of the methods
// whose results are as long, the classic one: 32 digits are MD5's, 56 SHA-224's, 64 SHA-256's,
// 96 SHA-384's and 128 SHA-512's; XXH128, SHA-3, BLAKE3 and BLAKE2b-512 values are known as
// theirs only by a tag, header or file name.
const MethodInfo* MethodByHexLength(std::size_t digits);
// By the engine's method number (SW_METHOD_*); null for a number of no method.
const MethodInfo* MethodByEngineNumber(int number);

}  // namespace checksums
