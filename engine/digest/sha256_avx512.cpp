// SHA-256 block transform: message schedule in 256-bit vectors two blocks at a time, rounds
// in scalar code with BMI2 rotates (see pair_schedule.h for the method).
//
// AVX-512VL brings a vector rotate (VPRORD) and a three-input logic instruction (VPTERNLOGD),
// so σ0 and σ1 take four instructions each instead of nine, which leaves more of the front
// end to the scalar rounds.
#include "kernels.h"
#include "sha2_pair_schedule.h"

namespace sumworks::kernels {
namespace {

// VPTERNLOGD's truth table for x ^ y ^ z: bit i of 0x96 is the parity of the three bits of i.
constexpr int kXor3 = 0x96;

struct Avx512Sigmas {
    static __m256i SmallSigma0(__m256i x) {
        return _mm256_ternarylogic_epi32(_mm256_ror_epi32(x, 7), _mm256_ror_epi32(x, 18),
                                         _mm256_srli_epi32(x, 3), kXor3);
    }
    static __m256i SmallSigma1(__m256i x) {
        return _mm256_ternarylogic_epi32(_mm256_ror_epi32(x, 17), _mm256_ror_epi32(x, 19),
                                         _mm256_srli_epi32(x, 10), kXor3);
    }
};

}  // namespace

void Sha256Avx512(uint32_t state[8], const uint8_t* blocks, size_t count) {
    PairScheduled<Sha256Method<Avx512Sigmas>>(state, blocks, count);
}

}  // namespace sumworks::kernels
