// Multi-buffer MD5, SHA-1 and SHA-256: one message per vector lane, so that the rounds of
// V::kLanes messages run as one instruction stream. Written once over a lane type V
// (lanes_avx2.h, lanes_avx512.h) and built by each instruction-set file with its own flags.
//
// Lanes may carry different block counts. A lane that has run out of blocks reads a block
// of zeros and keeps its state unchanged (its addition is masked), so the call lasts as long
// as its longest lane; the batch interface hands over counts that keep most lanes busy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "digest/sha1_rounds.h"
#include "digest/sha2_constants.h"

// Internal linkage, as in sha1_rounds.h: each including file has its own instruction-set flags.
namespace sumworks::kernels {
namespace {

// Calls step(std::integral_constant<int, T>) for T = 0 .. Count-1, unrolled. The rounds are
// forced inline throughout: g++ otherwise makes some steps calls, each passing the state
// through memory and clearing the upper registers.
template <int Count, class Step>
[[gnu::always_inline]] inline void Unrolled(Step&& step) {
    [&]<int... T>(std::integer_sequence<int, T...>) __attribute__((always_inline)) {
        (step(std::integral_constant<int, T>{}), ...);
    }
    (std::make_integer_sequence<int, Count>{});
}

inline constexpr uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
inline constexpr int kMd5Shift[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The 64 steps of MD5 on v = {A, B, C, D}; w holds the block's little-endian words.
template <class V>
[[gnu::always_inline]] inline void Md5Rounds(typename V::Reg v[4], const typename V::Reg w[16]) {
    using Reg = typename V::Reg;
    Reg a = v[0], b = v[1], c = v[2], d = v[3];
    Unrolled<64>([&]<int S>(std::integral_constant<int, S>) __attribute__((always_inline)) {
        constexpr int kRound = S / 16;
        constexpr int kWord = kRound == 0   ? S
                              : kRound == 1 ? (5 * S + 1) % 16
                              : kRound == 2 ? (3 * S + 5) % 16
                                            : (7 * S) % 16;
        Reg f;
        if constexpr (kRound == 0) {
            f = V::Select(b, c, d);
        } else if constexpr (kRound == 1) {
            f = V::Select(d, b, c);
        } else if constexpr (kRound == 2) {
            f = V::Xor3(b, c, d);
        } else {
            f = V::OrNotXor(b, c, d);
        }
        const Reg sum = V::Add(V::Add(a, V::Set1(kMd5Sine[S])), V::Add(f, w[kWord]));
        a = d;
        d = c;
        c = b;
        b = V::Add(b, V::template Rotl<kMd5Shift[kRound][S % 4]>(sum));
    });
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
}

// The 80 rounds of SHA-1 on v = {A .. E}; w holds the block's words as loaded (byte-swapped
// here, since SHA-1 reads them big-endian).
template <class V>
[[gnu::always_inline]] inline void Sha1Rounds(typename V::Reg v[5],
                                              const typename V::Reg block[16]) {
    using Reg = typename V::Reg;
    Reg w[16];
    for (int i = 0; i < 16; ++i) {
        w[i] = V::ByteSwap(block[i]);
    }
    Reg a = v[0], b = v[1], c = v[2], d = v[3], e = v[4];
    Unrolled<80>([&]<int T>(std::integral_constant<int, T>) __attribute__((always_inline)) {
        if constexpr (T >= 16) {
            w[T % 16] = V::template Rotl<1>(
                V::Xor(V::Xor3(w[(T - 3) % 16], w[(T - 8) % 16], w[(T - 14) % 16]), w[T % 16]));
        }
        Reg f;
        if constexpr (T < 20) {
            f = V::Select(b, c, d);
        } else if constexpr (T < 40 || T >= 60) {
            f = V::Xor3(b, c, d);
        } else {
            f = V::Majority(b, c, d);
        }
        const Reg sum = V::Add(V::Add(V::template Rotl<5>(a), f),
                               V::Add(V::Add(e, V::Set1(kSha1RoundConstants[T / 20])), w[T % 16]));
        e = d;
        d = c;
        c = V::template Rotl<30>(b);
        b = a;
        a = sum;
    });
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
    v[4] = e;
}

// The 64 rounds of SHA-256 on v = {A .. H}; w as for SHA-1.
template <class V>
[[gnu::always_inline]] inline void Sha256Rounds(typename V::Reg v[8],
                                                const typename V::Reg block[16]) {
    using Reg = typename V::Reg;
    Reg w[16];
    for (int i = 0; i < 16; ++i) {
        w[i] = V::ByteSwap(block[i]);
    }
    Reg a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5], g = v[6], h = v[7];
    Unrolled<64>([&]<int T>(std::integral_constant<int, T>) __attribute__((always_inline)) {
        if constexpr (T >= 16) {
            const Reg w2 = w[(T - 2) % 16];
            const Reg w15 = w[(T - 15) % 16];
            const Reg sigma1 = V::Xor3(V::template Rotr<17>(w2), V::template Rotr<19>(w2),
                                       V::template Shr<10>(w2));
            const Reg sigma0 = V::Xor3(V::template Rotr<7>(w15), V::template Rotr<18>(w15),
                                       V::template Shr<3>(w15));
            w[T % 16] = V::Add(V::Add(w[T % 16], sigma0), V::Add(sigma1, w[(T - 7) % 16]));
        }
        const Reg bigSigma1 =
            V::Xor3(V::template Rotr<6>(e), V::template Rotr<11>(e), V::template Rotr<25>(e));
        const Reg bigSigma0 =
            V::Xor3(V::template Rotr<2>(a), V::template Rotr<13>(a), V::template Rotr<22>(a));
        const Reg t1 = V::Add(
            V::Add(h, bigSigma1),
            V::Add(V::Select(e, f, g), V::Add(V::Set1(kSha256RoundConstants[T]), w[T % 16])));
        const Reg t2 = V::Add(bigSigma0, V::Majority(a, b, c));
        h = g;
        g = f;
        f = e;
        e = V::Add(d, t1);
        d = c;
        c = b;
        b = a;
        a = V::Add(t1, t2);
    });
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
    v[4] = e;
    v[5] = f;
    v[6] = g;
    v[7] = h;
}

// Drives Rounds(work, words) over every lane's blocks: the states are turned into one
// register per state word, each step loads one block per lane (zeros where a lane is done)
// and adds the round result into the lanes that took a real block.
template <class V, size_t StateWords, class Rounds>
inline void RunLanes(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[],
                     Rounds&& rounds) {
    using Reg = typename V::Reg;
    constexpr size_t kLanes = V::kLanes;
    alignas(64) static constexpr uint8_t kIdleBlock[64] = {};

    alignas(64) uint32_t byWord[StateWords][kLanes] = {};
    size_t steps = 0;
    for (size_t l = 0; l < kLanes; ++l) {
        if (counts[l] != 0) {
            for (size_t i = 0; i < StateWords; ++i) {
                byWord[i][l] = states[l][i];
            }
            steps = std::max(steps, counts[l]);
        }
    }
    Reg state[StateWords];
    for (size_t i = 0; i < StateWords; ++i) {
        state[i] = V::Load(byWord[i]);
    }

    for (size_t step = 0; step < steps; ++step) {
        const uint8_t* block[kLanes];
        uint32_t active = 0;
        for (size_t l = 0; l < kLanes; ++l) {
            const bool taking = step < counts[l];
            block[l] = taking ? blocks[l] + 64 * step : kIdleBlock;
            active |= uint32_t{taking} << l;
        }
        Reg words[16];
        V::LoadWords(block, words);
        Reg work[StateWords];
        std::copy(state, state + StateWords, work);
        rounds(work, words);
        const auto mask = V::MaskOf(active);
        for (size_t i = 0; i < StateWords; ++i) {
            state[i] = V::MaskedAdd(state[i], work[i], mask);
        }
    }

    for (size_t i = 0; i < StateWords; ++i) {
        V::Store(byWord[i], state[i]);
    }
    for (size_t l = 0; l < kLanes; ++l) {
        if (counts[l] != 0) {
            for (size_t i = 0; i < StateWords; ++i) {
                states[l][i] = byWord[i][l];
            }
        }
    }
}

template <class V>
inline void Md5Lanes(uint32_t* const states[], const uint8_t* const blocks[],
                     const size_t counts[]) {
    RunLanes<V, 4>(
        states, blocks, counts,
        [](typename V::Reg * v, const typename V::Reg* w)
            __attribute__((always_inline)) { Md5Rounds<V>(v, w); });
}

template <class V>
inline void Sha1Lanes(uint32_t* const states[], const uint8_t* const blocks[],
                      const size_t counts[]) {
    RunLanes<V, 5>(
        states, blocks, counts,
        [](typename V::Reg * v, const typename V::Reg* w)
            __attribute__((always_inline)) { Sha1Rounds<V>(v, w); });
}

template <class V>
inline void Sha256Lanes(uint32_t* const states[], const uint8_t* const blocks[],
                        const size_t counts[]) {
    RunLanes<V, 8>(
        states, blocks, counts,
        [](typename V::Reg * v, const typename V::Reg* w)
            __attribute__((always_inline)) { Sha256Rounds<V>(v, w); });
}

}  // namespace
}  // namespace sumworks::kernels
