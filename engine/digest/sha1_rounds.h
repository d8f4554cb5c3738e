// The SHA-1 rounds as the fast kernels write them: all 80 unrolled, each with its function and
// constant fixed, shared by the kernel with a scalar schedule (sha1_unrolled.cpp) and those
// with a vector schedule (arch/x86/sha1_avx2.cpp, sha1_avx512.cpp).
//
// The five working words are renamed from round to round instead of being moved. Each round
// adds rotl(a, 5) + f(b, c, d) + e + k + w[t] into e. The newest inputs are a (the previous
// round's result) and b (the one before), so the sum is formed in the order its parts become
// ready: e + k + w first, then f, then rotl(a, 5), which leaves a rotate and an add between
// one round's result and the next. The round functions wait as little as possible on b:
//   choice    (b & c) | (~b & d)        as ((c ^ d) & b) ^ d, c ^ d formed early;
//   parity    b ^ c ^ d                 as (c ^ d) ^ b;
//   majority  (b & c) | (b & d) | (c & d)
//             as (c & d) + ((c ^ d) & b): where c and d agree the majority is c & d and the
//             second term is 0; where they differ c & d is 0 and the majority is b. The terms
//             never share a set bit, so their OR is an addition and c & d is added early.
//
// Internal linkage on purpose: the files that include this are compiled with different
// instruction-set flags (with BMI2 the rotates become RORX).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "byte_order.h"

namespace sumworks::kernels {
namespace {

inline constexpr uint32_t kSha1RoundConstants[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

// Round t on the working words v, which hold a, b, c, d, e at positions that shift down by one
// each round (mod 5): the e that receives this round's sum is the next round's a.
template <int T>
[[gnu::always_inline]] inline void Sha1Round(uint32_t v[5], uint32_t wordPlusConstant) {
    constexpr int ia = (100 - T) % 5;
    const uint32_t a = v[ia];
    uint32_t& b = v[(ia + 1) % 5];
    const uint32_t c = v[(ia + 2) % 5];
    const uint32_t d = v[(ia + 3) % 5];
    uint32_t& e = v[(ia + 4) % 5];

    e += wordPlusConstant;
    if constexpr (T < 20) {
        e += ((c ^ d) & b) ^ d;
    } else if constexpr (T >= 40 && T < 60) {
        e += c & d;
        e += (c ^ d) & b;
    } else {
        e += (c ^ d) ^ b;
    }
    e += std::rotl(a, 5);
    b = std::rotl(b, 30);
}

// The 80 rounds of one block. `wordPlusConstant(std::integral_constant<int, t>)` gives
// W[t] + K[t], called in round order; `between()` is called after every eight rounds, for work
// the caller spreads over the block.
template <class WordPlusConstant, class Between>
[[gnu::always_inline]] inline void Sha1Compress(uint32_t state[5],
                                                WordPlusConstant&& wordPlusConstant,
                                                Between&& between) {
    uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
    // The lambdas are forced inline too: otherwise the 80 rounds may become a function of
    // their own that keeps the working words in memory.
    auto round = [&]<int T>(std::integral_constant<int, T> t) __attribute__((always_inline)) {
        Sha1Round<T>(v, wordPlusConstant(t));
        if constexpr (T % 8 == 7) {
            between();
        }
    };
    [&]<int... T>(std::integer_sequence<int, T...>) __attribute__((always_inline)) {
        (round(std::integral_constant<int, T>{}), ...);
    }
    (std::make_integer_sequence<int, 80>{});
    // 80 is a multiple of 5, so a .. e are back at positions 0 .. 4.
    for (int i = 0; i < 5; ++i) {
        state[i] += v[i];
    }
}

// The whole transform with the schedule as a rolling window of the last 16 words: round
// t >= 16 overwrites word t mod 16 (= w[t-16]) with rotl(w[t-3] ^ w[t-8] ^ w[t-14] ^ w[t-16],
// 1), so the words stay in registers or one cache line pair. The working words stay in
// registers from block to block.
inline void Sha1RollingSchedule(uint32_t state[5], const uint8_t* blocks, size_t count) {
    uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
    for (; count != 0; --count, blocks += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) {
            w[t] = LoadBigEndian32(blocks + 4 * t);
        }
        const uint32_t start[5] = {v[0], v[1], v[2], v[3], v[4]};
        auto round = [&]<int T>(std::integral_constant<int, T>) __attribute__((always_inline)) {
            if constexpr (T >= 16) {
                w[T % 16] =
                    std::rotl(w[(T - 3) % 16] ^ w[(T - 8) % 16] ^ w[(T - 14) % 16] ^ w[T % 16], 1);
            }
            Sha1Round<T>(v, w[T % 16] + kSha1RoundConstants[T / 20]);
        };
        [&]<int... T>(std::integer_sequence<int, T...>) __attribute__((always_inline)) {
            (round(std::integral_constant<int, T>{}), ...);
        }
        (std::make_integer_sequence<int, 80>{});
        // 80 is a multiple of 5, so a .. e are back at positions 0 .. 4.
        for (int i = 0; i < 5; ++i) {
            v[i] += start[i];
        }
    }
    for (int i = 0; i < 5; ++i) {
        state[i] = v[i];
    }
}

}  // namespace
}  // namespace sumworks::kernels
