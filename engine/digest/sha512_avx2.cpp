// SHA-512 block transform: message schedule in AVX2 vectors two blocks at a time, rounds in
// scalar code with BMI2 rotates (see pair_schedule.h for the method).
#include "kernels.h"
#include "sha2_pair_schedule.h"

namespace sumworks::kernels {
namespace {

// AVX2 has no 64-bit vector rotate: each rotation is two shifts and an OR.
template <int Bits>
__m256i RotateRight(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi64(x, Bits), _mm256_slli_epi64(x, 64 - Bits));
}

struct Avx2Sigmas {
    static __m256i SmallSigma0(__m256i x) {
        return _mm256_xor_si256(_mm256_xor_si256(RotateRight<1>(x), RotateRight<8>(x)),
                                _mm256_srli_epi64(x, 7));
    }
    static __m256i SmallSigma1(__m256i x) {
        return _mm256_xor_si256(_mm256_xor_si256(RotateRight<19>(x), RotateRight<61>(x)),
                                _mm256_srli_epi64(x, 6));
    }
};

}  // namespace

void Sha512Avx2(uint64_t state[8], const uint8_t* blocks, size_t count) {
    PairScheduled<Sha512Method<Avx2Sigmas>>(state, blocks, count);
}

}  // namespace sumworks::kernels
