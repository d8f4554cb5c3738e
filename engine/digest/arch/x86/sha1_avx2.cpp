// SHA-1 block transform: message schedule in AVX2 vectors two blocks at a time, rounds in
// scalar code with BMI2 rotates (see pair_schedule.h for the method).
#include "digest/kernels.h"
#include "sha1_pair_schedule.h"

namespace sumworks::kernels {
namespace {

struct Avx2Rotates {
    // AVX2 has no vector rotate: two shifts and an OR.
    template <int Bits>
    static __m256i RotateLeft(__m256i x) {
        return _mm256_or_si256(_mm256_slli_epi32(x, Bits), _mm256_srli_epi32(x, 32 - Bits));
    }
    static __m256i Xor3(__m256i x, __m256i y, __m256i z) {
        return _mm256_xor_si256(_mm256_xor_si256(x, y), z);
    }
};

}  // namespace

void Sha1Avx2(uint32_t state[5], const uint8_t* blocks, size_t count) {
    PairScheduled<Sha1Method<Avx2Rotates>>(state, blocks, count);
}

}  // namespace sumworks::kernels
