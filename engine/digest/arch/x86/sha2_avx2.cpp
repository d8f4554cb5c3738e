// SHA-256 and SHA-512 block transforms: message schedule in AVX2 vectors two blocks at a time,
// rounds in scalar code with BMI2 rotates (see pair_schedule.h for the method). SHA-512 has its
// rounds, and the schedule woven into them, written as instructions (sha512_pair_rounds.h).
#include "digest/kernels.h"
#include "sha2_pair_schedule.h"
#include "sha512_pair_rounds.h"

namespace sumworks::kernels {
namespace {

// σ0 and σ1 on 32- or 64-bit lanes. AVX2 has no vector rotate: each rotation is two shifts
// and an OR.
template <class Word>
struct Avx2Sigmas {
    template <int Bits>
    static __m256i ShiftRight(__m256i x) {
        return sizeof(Word) == 8 ? _mm256_srli_epi64(x, Bits) : _mm256_srli_epi32(x, Bits);
    }
    template <int Bits>
    static __m256i RotateRight(__m256i x) {
        constexpr int kWidth = 8 * sizeof(Word);
        const __m256i high = sizeof(Word) == 8 ? _mm256_slli_epi64(x, kWidth - Bits)
                                               : _mm256_slli_epi32(x, kWidth - Bits);
        return _mm256_or_si256(ShiftRight<Bits>(x), high);
    }
    template <const int (&kAmounts)[3]>
    static __m256i SmallSigma(__m256i x) {
        return _mm256_xor_si256(
            _mm256_xor_si256(RotateRight<kAmounts[0]>(x), RotateRight<kAmounts[1]>(x)),
            ShiftRight<kAmounts[2]>(x));
    }
    static __m256i SmallSigma0(__m256i x) { return SmallSigma<Sha2Shape<Word>::kSigma0>(x); }
    static __m256i SmallSigma1(__m256i x) { return SmallSigma<Sha2Shape<Word>::kSigma1>(x); }
};

}  // namespace

void Sha256Avx2(uint32_t state[8], const uint8_t* blocks, size_t count) {
    PairScheduled<Sha256Method<Avx2Sigmas<uint32_t>>>(state, blocks, count);
}

void Sha512Avx2(uint64_t state[8], const uint8_t* blocks, size_t count) {
    Sha512PairAsm<Avx2Sigmas<uint64_t>, Sha512Vectors::kAvx2>(state, blocks, count);
}

}  // namespace sumworks::kernels
