// SHA-256 and SHA-512 (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_digest.h"

namespace sumworks {

struct Sha256Traits {
    using Word = uint32_t;
    static constexpr size_t kStateWords = 8;
    static constexpr size_t kBlockSize = 64;
    // The padded message ends in a 64-bit bit count, so the last block holds at most 64 - 8 - 1 =
    // 55 message bytes beside the 0x80 marker.
    static constexpr size_t kLengthBytes = 8;
    static constexpr bool kBigEndian = true;
    static constexpr Word kInitial[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                         0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
    // Expects whole blocks and updates `state` in place; `count` is in blocks, not bytes.
    static void Transform(Word* state, const uint8_t* blocks, size_t count);
};

struct Sha512Traits {
    using Word = uint64_t;
    static constexpr size_t kStateWords = 8;
    static constexpr size_t kBlockSize = 128;
    // The 128-bit count leaves 128 - 16 - 1 = 111 bytes.
    static constexpr size_t kLengthBytes = 16;
    static constexpr bool kBigEndian = true;
    // The high half of each word equals the SHA-256 word at the same index.
    static constexpr Word kInitial[8] = {0x6A09E667F3BCC908, 0xBB67AE8584CAA73B, 0x3C6EF372FE94F82B,
                                         0xA54FF53A5F1D36F1, 0x510E527FADE682D1, 0x9B05688C2B3E6C1F,
                                         0x1F83D9ABFB41BD6B, 0x5BE0CD19137E2179};
    static void Transform(Word* state, const uint8_t* blocks, size_t count);
};

class Sha256Digest final : public BlockDigest<Sha256Traits> {};
class Sha512Digest final : public BlockDigest<Sha512Traits> {};

}  // namespace sumworks
