// MD5 (RFC 1321) and SHA-1 (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_digest.h"

namespace sumworks {

struct Md5Traits {
    using Word = uint32_t;
    static constexpr size_t kStateWords = 4;
    static constexpr size_t kBlockSize = 64;
    // The 64-bit message length closes the padding: with the 0x80 marker, a last block holds at
    // most 55 message bytes before a second is needed.
    static constexpr size_t kLengthBytes = 8;
    // Low byte first, so the initial word 0x67452301 stands for the bytes 01 23 45 67.
    static constexpr bool kBigEndian = false;
    static constexpr Word kInitial[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    static void Transform(Word* state, const uint8_t* blocks, size_t count);
};

struct Sha1Traits {
    using Word = uint32_t;
    static constexpr size_t kStateWords = 5;
    static constexpr size_t kBlockSize = 64;
    static constexpr size_t kLengthBytes = 8;
    static constexpr bool kBigEndian = true;
    // The first four words equal MD5's; the fifth fills SHA-1's extra state word.
    static constexpr Word kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                         0xC3D2E1F0};
    static void Transform(Word* state, const uint8_t* blocks, size_t count);
};

class Md5Digest final : public BlockDigest<Md5Traits> {};
class Sha1Digest final : public BlockDigest<Sha1Traits> {};

}  // namespace sumworks
