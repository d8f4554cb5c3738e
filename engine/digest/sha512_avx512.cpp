// SHA-512 block transform: message schedule in 256-bit vectors two blocks at a time, rounds
// in scalar code with BMI2 rotates (see pair_schedule.h for the method).
//
// AVX-512VL brings a 64-bit vector rotate (VPRORQ) and a three-input logic instruction
// (VPTERNLOGQ), so σ0 and σ1 take four instructions each instead of nine. The vector unit
// has room either way, but every instruction also takes a slot in the front end that the
// scalar rounds compete for.
#include "kernels.h"
#include "sha2_pair_schedule.h"

namespace sumworks::kernels {
namespace {

// VPTERNLOGQ's truth table for x ^ y ^ z: bit i of 0x96 is the parity of the three bits of i.
constexpr int kXor3 = 0x96;

struct Avx512Sigmas {
    static __m256i SmallSigma0(__m256i x) {
        return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 1), _mm256_ror_epi64(x, 8),
                                         _mm256_srli_epi64(x, 7), kXor3);
    }
    static __m256i SmallSigma1(__m256i x) {
        return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 19), _mm256_ror_epi64(x, 61),
                                         _mm256_srli_epi64(x, 6), kXor3);
    }
};

}  // namespace

void Sha512Avx512(uint64_t state[8], const uint8_t* blocks, size_t count) {
    PairScheduled<Sha512Method<Avx512Sigmas>>(state, blocks, count);
}

}  // namespace sumworks::kernels
