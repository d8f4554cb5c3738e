// SHA-256 and SHA-512 as methods of the pair-scheduled kernels (pair_schedule.h): the
// schedule's vector steps, and the rounds of sha2_rounds.h. `Sigmas` gives σ0 and σ1 on
// vectors of words, the one thing the instruction sets do differently.
#pragma once

#include "digest/sha2_rounds.h"
#include "pair_schedule.h"

namespace sumworks::kernels {
namespace {

// What SHA-256 and SHA-512 share: the round constants and lane addition of the schedule, the
// rounds, and the scalar kernel for short calls.
template <class W>
struct Sha2MethodBase {
    using Word = W;
    static constexpr int kRounds = Sha2Shape<Word>::kRounds;
    static constexpr size_t kBlockSize = 16 * sizeof(Word);

    static __m256i Constants(int p) {
        constexpr int kPerEntry = 16 / sizeof(Word);  // an entry holds 16 bytes of each block
        return _mm256_broadcastsi128_si256(_mm_load_si128(
            reinterpret_cast<const __m128i*>(Sha2Shape<Word>::kConstants + kPerEntry * p)));
    }
    static __m256i Add(__m256i x, __m256i y) {
        if constexpr (sizeof(Word) == 8) {
            return _mm256_add_epi64(x, y);
        } else {
            return _mm256_add_epi32(x, y);
        }
    }

    template <class Between>
    [[gnu::always_inline]] static void Compress(Word state[8], const Word* sums,
                                                Between&& between) {
        Sha2Compress(state, sums, between);
    }
    static void Scalar(Word state[8], const uint8_t* blocks, size_t count) {
        Sha2RollingSchedule(state, blocks, count);
    }
};

template <class Sigmas>
struct Sha512Method : Sha2MethodBase<uint64_t> {
    // W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16] for the two words of an entry at
    // once: neither needs the other. The odd-offset pairs (t-15, t-14) and (t-7, t-6)
    // straddle two entries; VPALIGNR cuts them out lane by lane, so the blocks never mix.
    [[gnu::always_inline]] static __m256i NextWords(const __m256i* entry) {
        const __m256i w15 = _mm256_alignr_epi8(entry[-7], entry[-8], 8);
        const __m256i w7 = _mm256_alignr_epi8(entry[-3], entry[-4], 8);
        return _mm256_add_epi64(_mm256_add_epi64(entry[-8], Sigmas::SmallSigma0(w15)),
                                _mm256_add_epi64(w7, Sigmas::SmallSigma1(entry[-1])));
    }
};

template <class Sigmas>
struct Sha256Method : Sha2MethodBase<uint32_t> {
    // W[t..t+3] = σ1(W[t-2..t+1]) + W[t-7..t-4] + σ0(W[t-15..t-12]) + W[t-16..t-13]. All
    // but the σ1 term come from earlier entries (VPALIGNR cuts the straddling runs out lane
    // by lane); σ1 needs W[t] and W[t+1] for W[t+2] and W[t+3], so it is added in two halves.
    [[gnu::always_inline]] static __m256i NextWords(const __m256i* entry) {
        const __m256i w15 = _mm256_alignr_epi8(entry[-3], entry[-4], 4);
        const __m256i w7 = _mm256_alignr_epi8(entry[-1], entry[-2], 4);
        const __m256i partial =
            _mm256_add_epi32(_mm256_add_epi32(entry[-4], Sigmas::SmallSigma0(w15)), w7);
        // W[t-2], W[t-1] (the top two words of entry[-1]) give the low half.
        const __m256i low = Sigmas::SmallSigma1(_mm256_shuffle_epi32(entry[-1], 0xEE));
        const __m256i lowHalf =
            _mm256_add_epi32(partial, _mm256_blend_epi32(low, _mm256_setzero_si256(), 0xCC));
        // W[t], W[t+1], now known, give the high half.
        const __m256i high = Sigmas::SmallSigma1(_mm256_shuffle_epi32(lowHalf, 0x44));
        return _mm256_add_epi32(lowHalf, _mm256_blend_epi32(_mm256_setzero_si256(), high, 0xCC));
    }
};

}  // namespace
}  // namespace sumworks::kernels
