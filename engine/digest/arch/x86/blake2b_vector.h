// BLAKE2b compression on 256-bit vectors, shared by the AVX2 and AVX-512VL kernels. `Isa` gives
// what the instruction sets do differently: the four rotations of G (By32, By24, By16, By63)
// and `Words`, the message words of a block, which hands out any four of them as one vector
// (Lanes<w0, w1, w2, w3>) and is told when a round starts (NewRound).
//
// The sixteen working words are four rows a, b, c, d of four lanes, so one vector G step does
// the four column G at once. For the diagonal step, rows a, c and d are turned lane-wise so
// that each lane holds one diagonal, and turned back after it. Row b stays put: it is the last
// word G computes and the first the next G needs, so a lane permute on it (3 cycles) would
// lengthen the chain of dependent steps every round is bound by; a, c and d are ready early
// enough for their permutes to run beside it. With b fixed, lane i of the diagonal step holds
// diagonal G (i + 3) mod 4, and the message words are gathered in that order.
//
// Message words are gathered from broadcasts with blends, which keeps them off the shuffle port
// that the permutes (and the AVX2 rotations) need.
//
// Everything here has internal linkage: each kernel file is compiled with its own instruction
// set, and an inline function with external linkage could be merged across them by the linker.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "digest/blake2b_constants.h"
#include "digest/byte_order.h"

namespace sumworks::kernels {
namespace {

// Message word `word` of the block in all four lanes.
[[gnu::always_inline]] inline __m256i Broadcast(const uint8_t* block, int word) {
    return _mm256_set1_epi64x(
        static_cast<long long>(LoadWord<uint64_t, std::endian::little>(block + 8 * word)));
}

// Half of G on all four lanes: the first half with rotations 32 and 24, the second with 16 and
// 63. a + m does not need b, the word finished last, so it goes first and only one addition
// waits for b; the empty statement keeps the compiler from reordering the sum, which it
// otherwise does, to b + m first.
template <class Isa, bool FirstHalf>
[[gnu::always_inline]] inline void HalfMix(__m256i& a, __m256i& b, __m256i& c, __m256i& d,
                                           __m256i m) {
    a = _mm256_add_epi64(a, m);
    __asm__("" : "+v"(a));
    a = _mm256_add_epi64(a, b);
    d = _mm256_xor_si256(d, a);
    d = FirstHalf ? Isa::By32(d) : Isa::By16(d);
    c = _mm256_add_epi64(c, d);
    b = _mm256_xor_si256(b, c);
    b = FirstHalf ? Isa::By24(b) : Isa::By63(b);
}

template <class Isa, size_t Round>
[[gnu::always_inline]] inline void VectorRound(__m256i& a, __m256i& b, __m256i& c, __m256i& d,
                                               typename Isa::Words& m) {
    constexpr const uint8_t(&s)[16] = kBlake2bSchedule[Round % 10];
    m.NewRound();
    HalfMix<Isa, true>(a, b, c, d, m.template Lanes<s[0], s[2], s[4], s[6]>());
    HalfMix<Isa, false>(a, b, c, d, m.template Lanes<s[1], s[3], s[5], s[7]>());
    // Lane i of a, c, d takes word i + 3, i + 1, i + 2 (mod 4) of its row.
    a = _mm256_permute4x64_epi64(a, 0x93);
    c = _mm256_permute4x64_epi64(c, 0x39);
    d = _mm256_permute4x64_epi64(d, 0x4E);
    HalfMix<Isa, true>(a, b, c, d, m.template Lanes<s[14], s[8], s[10], s[12]>());
    HalfMix<Isa, false>(a, b, c, d, m.template Lanes<s[15], s[9], s[11], s[13]>());
    a = _mm256_permute4x64_epi64(a, 0x39);
    c = _mm256_permute4x64_epi64(c, 0x93);
    d = _mm256_permute4x64_epi64(d, 0x4E);
}

template <class Isa, size_t... Rounds>
[[gnu::always_inline]] inline void VectorRounds(__m256i& a, __m256i& b, __m256i& c, __m256i& d,
                                                typename Isa::Words& m,
                                                std::index_sequence<Rounds...>) {
    (VectorRound<Isa, Rounds>(a, b, c, d, m), ...);
}

template <class Isa>
[[gnu::always_inline]] inline void Blake2bVectorBlocks(uint64_t state[8], uint64_t counter[2],
                                                       const uint8_t* blocks, size_t count,
                                                       uint32_t length, bool last) {
    const __m256i iv0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBlake2bIv));
    const __m256i iv1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBlake2bIv + 4));
    __m256i h0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state));
    __m256i h1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state + 4));
    uint64_t low = counter[0];
    uint64_t high = counter[1];
    const long long finalFlag = last ? -1 : 0;
    for (; count != 0; --count, blocks += kBlake2bBlockSize) {
        AdvanceBlake2bCounter(low, high, length);
        __m256i a = h0;
        __m256i b = h1;
        __m256i c = iv0;
        __m256i d =
            _mm256_xor_si256(iv1, _mm256_set_epi64x(0, finalFlag, static_cast<long long>(high),
                                                    static_cast<long long>(low)));
        typename Isa::Words m(blocks);
        VectorRounds<Isa>(a, b, c, d, m, std::make_index_sequence<kBlake2bRounds>{});
        h0 = _mm256_xor_si256(h0, _mm256_xor_si256(a, c));
        h1 = _mm256_xor_si256(h1, _mm256_xor_si256(b, d));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(state), h0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(state + 4), h1);
    counter[0] = low;
    counter[1] = high;
}

}  // namespace
}  // namespace sumworks::kernels
