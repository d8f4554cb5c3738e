// What every BLAKE2b kernel and the digest class share: the initialisation vector, the message
// schedule of the rounds, and the parameter word of unkeyed BLAKE2b-512.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sumworks::kernels {

inline constexpr size_t kBlake2bBlockSize = 128;
inline constexpr int kBlake2bRounds = 12;

// The same words as SHA-512's initial state.
alignas(32) inline constexpr uint64_t kBlake2bIv[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// XORed into the first state word at the start: 64-byte result, no key, fanout 1, depth 1
// (bytes 0..3 of the parameter block; the rest of it is zero).
inline constexpr uint64_t kBlake2b512Parameters = 0x01010040;

// Which message word each G of a round takes: row r serves round r, and rounds 10 and 11
// reuse rows 0 and 1. Within a row, G i of the column step takes words 2i and 2i + 1; the
// diagonal step's G i takes 8 + 2i and 9 + 2i.
inline constexpr uint8_t kBlake2bSchedule[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// Advances the 128-bit byte counter {low, high} by `length`, modulo 2^128.
[[gnu::always_inline]] inline void AdvanceBlake2bCounter(uint64_t& low, uint64_t& high,
                                                         uint64_t length) {
    low += length;
    high += low < length ? 1 : 0;
}

}  // namespace sumworks::kernels
