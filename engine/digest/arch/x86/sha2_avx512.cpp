// SHA-256 and SHA-512 block transforms: message schedule in 256-bit vectors two blocks at a
// time, rounds in scalar code with BMI2 rotates (see pair_schedule.h for the method).
//
// AVX-512VL brings vector rotates (VPRORD, VPRORQ) and a three-input logic instruction
// (VPTERNLOG), so σ0 and σ1 take four instructions each instead of nine. The vector unit has
// room either way, but every instruction also takes a slot in the front end that the scalar
// rounds compete for. SHA-512 has its rounds, and the schedule woven into them, written as
// instructions (sha512_pair_rounds.h).
#include "digest/kernels.h"
#include "sha2_pair_schedule.h"
#include "sha512_pair_rounds.h"

namespace sumworks::kernels {
namespace {

// VPTERNLOG's truth table for x ^ y ^ z: bit i of 0x96 is the parity of the three bits of i.
constexpr int kXor3 = 0x96;

template <class Word>
struct Avx512Sigmas {
    // The amounts as constants of their own: the intrinsics need immediates even in builds
    // without optimisation.
    template <const int (&kAmounts)[3]>
    static __m256i SmallSigma(__m256i x) {
        constexpr int kFirst = kAmounts[0], kSecond = kAmounts[1], kShift = kAmounts[2];
        if constexpr (sizeof(Word) == 8) {
            return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, kFirst),
                                             _mm256_ror_epi64(x, kSecond),
                                             _mm256_srli_epi64(x, kShift), kXor3);
        } else {
            return _mm256_ternarylogic_epi32(_mm256_ror_epi32(x, kFirst),
                                             _mm256_ror_epi32(x, kSecond),
                                             _mm256_srli_epi32(x, kShift), kXor3);
        }
    }
    static __m256i SmallSigma0(__m256i x) { return SmallSigma<Sha2Shape<Word>::kSigma0>(x); }
    static __m256i SmallSigma1(__m256i x) { return SmallSigma<Sha2Shape<Word>::kSigma1>(x); }
};

}  // namespace

void Sha256Avx512(uint32_t state[8], const uint8_t* blocks, size_t count) {
    PairScheduled<Sha256Method<Avx512Sigmas<uint32_t>>>(state, blocks, count);
}

void Sha512Avx512(uint64_t state[8], const uint8_t* blocks, size_t count) {
    Sha512PairAsm<Avx512Sigmas<uint64_t>, Sha512Vectors::kAvx512>(state, blocks, count);
}

}  // namespace sumworks::kernels
