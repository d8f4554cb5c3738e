// SHA-1 as a method of the pair-scheduled kernels (pair_schedule.h): the schedule's vector
// steps, and the rounds of sha1_rounds.h. `Rotates` gives the left rotations of 32-bit lanes
// and a three-way XOR, what the instruction sets do differently.
#pragma once

#include "digest/sha1_rounds.h"
#include "pair_schedule.h"

namespace sumworks::kernels {
namespace {

template <class Rotates>
struct Sha1Method {
    using Word = uint32_t;
    static constexpr int kRounds = 80;
    static constexpr size_t kBlockSize = 64;

    // Entry p holds words 4p .. 4p+3, all within one twenty-round stage.
    static __m256i Constants(int p) {
        return _mm256_set1_epi32(static_cast<int>(kSha1RoundConstants[4 * p / 20]));
    }
    static __m256i Add(__m256i x, __m256i y) { return _mm256_add_epi32(x, y); }

    // W[t..t+3] = rotl1(W[t-3..t] ^ W[t-8..t-5] ^ W[t-14..t-11] ^ W[t-16..t-13]). W[t+3]
    // needs W[t] from the same step: the four are first computed with 0 in its place, then
    // word 3 gets the missing term, rotl1(W[t]) = rotl2 of the first word's XOR.
    [[gnu::always_inline]] static __m256i NextWords(const __m256i* entry) {
        const __m256i w3 = _mm256_srli_si256(entry[-1], 4);  // W[t-3], W[t-2], W[t-1], 0
        const __m256i w14 = _mm256_alignr_epi8(entry[-3], entry[-4], 8);
        const __m256i x = Rotates::Xor3(w3, entry[-2], _mm256_xor_si256(w14, entry[-4]));
        const __m256i missing = _mm256_slli_si256(x, 12);  // word 0 moved to word 3
        return _mm256_xor_si256(Rotates::template RotateLeft<1>(x),
                                Rotates::template RotateLeft<2>(missing));
    }

    template <class Between>
    [[gnu::always_inline]] static void Compress(Word state[5], const Word* sums,
                                                Between&& between) {
        Sha1Compress(
            state,
            [sums]<int T>(std::integral_constant<int, T>)
                __attribute__((always_inline)) { return sums[T / 4 * 8 + T % 4]; },
            between);
    }
    static void Scalar(Word state[5], const uint8_t* blocks, size_t count) {
        Sha1RollingSchedule(state, blocks, count);
    }
};

}  // namespace
}  // namespace sumworks::kernels
