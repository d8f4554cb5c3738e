// The constants of BLAKE3 shared by the digest class and every kernel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sumworks::kernels {

inline constexpr size_t kBlake3BlockSize = 64;
inline constexpr size_t kBlake3ChunkSize = 1024;
inline constexpr size_t kBlake3BlocksPerChunk = kBlake3ChunkSize / kBlake3BlockSize;
inline constexpr size_t kBlake3CvSize = 32;

// Domain flags of the compression function's last state word.
inline constexpr uint32_t kBlake3ChunkStart = 1;
inline constexpr uint32_t kBlake3ChunkEnd = 2;
inline constexpr uint32_t kBlake3Parent = 4;
inline constexpr uint32_t kBlake3Root = 8;

// The initial chaining value of the hash mode: the same words as SHA-256's.
inline constexpr uint32_t kBlake3Iv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                          0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Which message word each of the 16 G inputs takes in each of the 7 rounds: round 0 takes them
// in order, and each later round permutes the previous one's order.
inline constexpr auto kBlake3Schedule = [] {
    constexpr size_t kPermutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
    std::array<std::array<uint8_t, 16>, 7> schedule{};
    for (size_t i = 0; i < 16; ++i) {
        schedule[0][i] = static_cast<uint8_t>(i);
    }
    for (size_t r = 1; r < 7; ++r) {
        for (size_t i = 0; i < 16; ++i) {
            schedule[r][i] = schedule[r - 1][kPermutation[i]];
        }
    }
    return schedule;
}();

}  // namespace sumworks::kernels
