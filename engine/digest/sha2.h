// SHA-256 and SHA-512 (FIPS 180-2), and SHA-224 and SHA-384 (FIPS 180-4): the same
// transforms from other initial values, the result cut to 28 and 48 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_digest.h"

namespace sumworks {

// Compile-time parameter sets for one shared base, BlockDigest, which each digest class
// instantiates with its own set. The two truncated variants inherit word type, block layout and
// Transform from the full-size sets and replace just the starting state.
struct Sha256Traits {
    using Word = uint32_t;
    static constexpr size_t kStateWords = 8;
    static constexpr size_t kBlockSize = 64;
    // The padded tail needs 0x80 plus this field: 55 leftover bytes fill a block exactly (55 + 1 +
    // 8 = 64), 56 spill into another.
    static constexpr size_t kLengthBytes = 8;
    static constexpr bool kBigEndian = true;
    static constexpr Word kInitial[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                         0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
    static void Transform(Word* state, const uint8_t* blocks, size_t count);
};

struct Sha512Traits {
    using Word = uint64_t;
    static constexpr size_t kStateWords = 8;
    static constexpr size_t kBlockSize = 128;
    static constexpr size_t kLengthBytes = 16;
    static constexpr bool kBigEndian = true;
    // The high half of each word equals the SHA-256 word at the same index.
    static constexpr Word kInitial[8] = {0x6A09E667F3BCC908, 0xBB67AE8584CAA73B, 0x3C6EF372FE94F82B,
                                         0xA54FF53A5F1D36F1, 0x510E527FADE682D1, 0x9B05688C2B3E6C1F,
                                         0x1F83D9ABFB41BD6B, 0x5BE0CD19137E2179};
    static void Transform(Word* state, const uint8_t* blocks, size_t count);
};

struct Sha224Traits : Sha256Traits {
    // Hides the inherited kInitial only where the lookup goes through Sha224Traits.
    static constexpr Word kInitial[8] = {0xC1059ED8, 0x367CD507, 0x3070DD17, 0xF70E5939,
                                         0xFFC00B31, 0x68581511, 0x64F98FA7, 0xBEFA4FA4};
    // Seven of the eight state words; Transform still needs all eight.
    static constexpr size_t kResultBytes = 28;
};

struct Sha384Traits : Sha512Traits {
    static constexpr Word kInitial[8] = {0xCBBB9D5DC1059ED8, 0x629A292A367CD507, 0x9159015A3070DD17,
                                         0x152FECD8F70E5939, 0x67332667FFC00B31, 0x8EB44A8768581511,
                                         0xDB0C2E0D64F98FA7, 0x47B5481DBEFA4FA4};
    // Six of the eight 64-bit words.
    static constexpr size_t kResultBytes = 48;
};

class Sha224Digest final : public BlockDigest<Sha224Traits> {};
class Sha384Digest final : public BlockDigest<Sha384Traits> {};
class Sha256Digest final : public BlockDigest<Sha256Traits> {};
class Sha512Digest final : public BlockDigest<Sha512Traits> {};

}  // namespace sumworks
