// The SHA-512 transform with its message schedule in 256-bit vectors, two blocks side by
// side, and its rounds in scalar code (sha512_rounds.h). Shared by the variants that differ
// only in how they compute σ0 and σ1: AVX2 with shifts, AVX-512VL with vector rotates. Each
// includes this in a file compiled with its own instruction-set flags; everything here has
// internal linkage, so no copy built for one instruction set can stand in for another.
//
// Why it is fast:
// - one 256-bit register holds two consecutive words W[t], W[t+1] of two blocks, the first
//   block in the low 128-bit lane and the second in the high lane. W[t] and W[t+1] need
//   nothing newer than W[t-1], so both words of a register are computed at once;
// - the vector unit computes the whole schedule, so the integer units, which the rounds keep
//   busy, do nothing else; the round constants are added in the same pass, so a round reads
//   one W[t] + K[t] from memory, and RORX (BMI2) rotates without copying registers;
// - the schedule runs one pair of blocks ahead, two entries (four words of both blocks)
//   after each eight rounds of the current pair. Computed in a separate pass it would stall
//   the rounds: the out-of-order window is far shorter than a pass over 160 words.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "sha2_constants.h"
#include "sha512_rounds.h"

namespace sumworks::kernels {
namespace {

constexpr int kEntries = 40;  // pairs of words per block: 80 / 2

// The schedule of two blocks. Entry p of each array holds the words 2p and 2p+1 of both
// blocks: {first W[2p], first W[2p+1], second W[2p], second W[2p+1]}. The three arrays lie
// at fixed distances, so one pointer to an entry of `words` reaches all that a step needs.
struct PairSchedule {
    __m256i words[kEntries];               // W[t], for computing later words
    __m256i wordsPlusConstants[kEntries];  // W[t] + K[t], what the rounds read
    __m256i constants[kEntries];           // K[2p], K[2p+1] in both lanes

    PairSchedule() {
        for (int p = 0; p < kEntries; ++p) {
            constants[p] = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i*>(kSha512RoundConstants + 2 * p)));
        }
    }
};
constexpr ptrdiff_t kToSums = kEntries;           // from words[p] to wordsPlusConstants[p]
constexpr ptrdiff_t kToConstants = 2 * kEntries;  // from words[p] to constants[p]

// Entries 0..7: the message words of the blocks at `first` and `second` (the same pointer
// when a block has no partner), byte-swapped.
[[gnu::always_inline]] inline void LoadWords(const uint8_t* first, const uint8_t* second,
                                             PairSchedule& out) {
    // Reverses the bytes of each 64-bit lane: block words are big-endian.
    const __m256i byteSwap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                              7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    for (int p = 0; p < 8; ++p) {
        const __m256i raw = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second + 16 * p),
                                                reinterpret_cast<const __m128i*>(first + 16 * p));
        const __m256i words = _mm256_shuffle_epi8(raw, byteSwap);
        out.words[p] = words;
        out.wordsPlusConstants[p] = _mm256_add_epi64(words, out.constants[p]);
    }
}

// One later entry, at `entry` (entry p of `words`, p >= 8).
template <class Sigmas>
[[gnu::always_inline]] inline void ComputeWords(__m256i* entry) {
    // W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16], for t = 2p and 2p + 1 at once.
    // The odd-offset pairs (t-15, t-14) and (t-7, t-6) straddle two entries; VPALIGNR cuts
    // them out lane by lane, so the two blocks never mix.
    const __m256i w15 = _mm256_alignr_epi8(entry[-7], entry[-8], 8);
    const __m256i w7 = _mm256_alignr_epi8(entry[-3], entry[-4], 8);
    const __m256i words = _mm256_add_epi64(_mm256_add_epi64(entry[-8], Sigmas::SmallSigma0(w15)),
                                           _mm256_add_epi64(w7, Sigmas::SmallSigma1(entry[-1])));
    entry[0] = words;
    entry[kToSums] = _mm256_add_epi64(words, entry[kToConstants]);
}

template <class Sigmas>
void ComputeAllWords(PairSchedule& schedule) {
    for (int p = 8; p < kEntries; ++p) {
        ComputeWords<Sigmas>(&schedule.words[p]);
    }
}

// The 80 rounds of one block of `schedule` (`lane` 0 for the first block, 1 for the second).
// With `kComputeNext`, 16 entries of the next pair's schedule are computed between the rounds,
// starting at `next`, which is left after the last one.
template <class Sigmas, bool kComputeNext>
void Compress(uint64_t state[8], const PairSchedule& schedule, int lane, __m256i*& next) {
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    MajorityCarry majority = StartMajority(b, c);
    // Round t reads word 2 * lane + t % 2 of entry t / 2.
    const uint64_t* wk = reinterpret_cast<const uint64_t*>(schedule.wordsPlusConstants) + 2 * lane;
    for (int t = 0; t < 80; t += 8, wk += 16) {
        Sha512EightRounds(a, b, c, d, e, f, g, h, majority,
                          [&](int j) { return wk[2 * j - j % 2]; });
        if constexpr (kComputeNext) {
            if (t < 64) {
                ComputeWords<Sigmas>(next);
                ComputeWords<Sigmas>(next + 1);
                next += 2;
            }
        }
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// The whole transform. `Sigmas` provides SmallSigma0 and SmallSigma1 on four 64-bit lanes.
template <class Sigmas>
void Sha512PairScheduled(uint64_t state[8], const uint8_t* blocks, size_t count) {
    // With no later pair for its schedule to overlap with, the vector schedule is a pass of
    // its own and does not pay for itself: one or two blocks take the scalar schedule.
    if (count <= 2) {
        Sha512RollingSchedule(state, blocks, count);
        return;
    }
    PairSchedule schedules[2];
    int current = 0;
    // A trailing odd block pairs with itself; its second lane is computed but never used. It
    // is always the last block, so its rounds have no next pair to schedule.
    auto partnerOf = [](const uint8_t* first, size_t left) {
        return left >= 2 ? first + 128 : first;
    };
    LoadWords(blocks, partnerOf(blocks, count), schedules[current]);
    ComputeAllWords<Sigmas>(schedules[current]);
    while (count != 0) {
        const size_t inPair = count >= 2 ? 2 : 1;
        const uint8_t* nextPair = blocks + 128 * inPair;
        const size_t after = count - inPair;
        const PairSchedule& schedule = schedules[current];
        if (after != 0) {
            // The next pair's loads have no dependencies; its 32 computed entries are spread
            // over the rounds of this pair, 16 per block.
            PairSchedule& next = schedules[1 - current];
            LoadWords(nextPair, partnerOf(nextPair, after), next);
            __m256i* entry = &next.words[8];
            Compress<Sigmas, true>(state, schedule, 0, entry);
            Compress<Sigmas, true>(state, schedule, 1, entry);
        } else {
            __m256i* unused = nullptr;
            Compress<Sigmas, false>(state, schedule, 0, unused);
            if (inPair == 2) {
                Compress<Sigmas, false>(state, schedule, 1, unused);
            }
        }
        blocks = nextPair;
        count = after;
        current = 1 - current;
    }
}

}  // namespace
}  // namespace sumworks::kernels
