// SHA-512 block transform: message schedule in AVX2 vectors, rounds in scalar BMI2 code.
//
// The rounds are a serial chain through a..h and belong in general-purpose registers; the
// scalar kernel spends about a third of its work on the message schedule, which has no such
// chain for two blocks side by side. This kernel moves all of the schedule to the vector
// unit, which otherwise sits idle:
// - one 256-bit register holds two consecutive words W[t], W[t+1] of two blocks, the first
//   block in the low 128-bit lane and the second in the high lane. W[t] and W[t+1] need
//   nothing newer than W[t-1], so both words of a register are computed at once;
// - the round constants are added in the same pass, so a round reads one W[t] + K[t] from
//   memory and RORX (BMI2) does its rotates without copying registers;
// - the vector work of the next pair of blocks overlaps the scalar rounds of the current
//   ones in the out-of-order core.
#include <immintrin.h>

#include "kernels.h"
#include "sha2_constants.h"
#include "sha512_rounds.h"

namespace sumworks::kernels {
namespace {

// Rotations of four 64-bit lanes; AVX2 has no vector rotate, so each is two shifts.
template <int Bits>
__m256i RotateRight(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi64(x, Bits), _mm256_slli_epi64(x, 64 - Bits));
}

__m256i SmallSigma0(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(RotateRight<1>(x), RotateRight<8>(x)),
                            _mm256_srli_epi64(x, 7));
}

__m256i SmallSigma1(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(RotateRight<19>(x), RotateRight<61>(x)),
                            _mm256_srli_epi64(x, 6));
}

// K[t], K[t+1] in both lanes (t even).
__m256i RoundConstantPair(int t) {
    return _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kSha512RoundConstants + t)));
}

// The W[t] + K[t] of two blocks, as stored by Schedule: for each even t, four words
// {first W[t], first W[t+1], second W[t], second W[t+1]}. 80 rounds, 32-byte aligned.
struct ScheduledPair {
    alignas(32) uint64_t words[80 * 2];
};

// Fills `out` for the blocks at `first` and `second` (the same pointer when there is only one).
void Schedule(const uint8_t* first, const uint8_t* second, ScheduledPair& out) {
    // Reverses the bytes of each 64-bit lane: block words are big-endian.
    const __m256i byteSwap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                              7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    auto store = [&](int t, __m256i words) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.words + 2 * t),
                           _mm256_add_epi64(words, RoundConstantPair(t)));
    };

    // x[i] holds the pair W[t+2i], W[t+2i+1]: the sixteen words before the next one.
    __m256i x[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        const __m256i raw = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second + 16 * i),
                                                reinterpret_cast<const __m128i*>(first + 16 * i));
        x[i] = _mm256_shuffle_epi8(raw, byteSwap);
        store(2 * i, x[i]);
    }
    for (int t = 16; t < 80; t += 16) {
        // Fully unrolled, so x[(i + k) % 8] is a fixed register and the window rolls by
        // renaming: x[i] (W[t-16..]) is overwritten by the new pair.
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            // W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16], for W[t] and W[t+1] at once.
            // The odd-offset pairs (t-15, t-14) and (t-7, t-6) straddle two registers;
            // VPALIGNR cuts them out lane by lane, so the two blocks never mix.
            const __m256i w15 = _mm256_alignr_epi8(x[(i + 1) % 8], x[i], 8);
            const __m256i w7 = _mm256_alignr_epi8(x[(i + 5) % 8], x[(i + 4) % 8], 8);
            const __m256i w2 = x[(i + 7) % 8];
            x[i] = _mm256_add_epi64(_mm256_add_epi64(x[i], SmallSigma0(w15)),
                                    _mm256_add_epi64(w7, SmallSigma1(w2)));
            store(t + 2 * i, x[i]);
        }
    }
}

// 80 rounds of one block. `lane` is 0 for the first block of the pair and 1 for the second.
void Compress(uint64_t state[8], const ScheduledPair& schedule, int lane) {
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint64_t previousAB = b ^ c;
    const uint64_t* wk = schedule.words + 2 * lane;
    for (int t = 0; t < 80; t += 16, wk += 32) {
        // Round t + j reads wk[4 * (j / 2) + j % 2].
#pragma GCC unroll 2
        for (int i = 0; i < 16; i += 8) {
            Sha512EightRounds(a, b, c, d, e, f, g, h, previousAB,
                              [&](int j) { return wk[2 * (i + j) - (i + j) % 2]; });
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

}  // namespace

void Sha512Avx2(uint64_t state[8], const uint8_t* blocks, size_t count) {
    ScheduledPair schedule;
    while (count >= 2) {
        Schedule(blocks, blocks + 128, schedule);
        Compress(state, schedule, 0);
        Compress(state, schedule, 1);
        blocks += 256;
        count -= 2;
    }
    if (count == 1) {
        Schedule(blocks, blocks, schedule);
        Compress(state, schedule, 0);
    }
}

}  // namespace sumworks::kernels
