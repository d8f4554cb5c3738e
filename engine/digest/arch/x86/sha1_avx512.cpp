// SHA-1 block transform: message schedule in 256-bit vectors two blocks at a time, rounds in
// scalar code with BMI2 rotates (see pair_schedule.h for the method). AVX-512VL's vector
// rotate (VPROLD) and three-input logic (VPTERNLOGD) shorten each schedule step.
#include "digest/kernels.h"
#include "sha1_pair_schedule.h"

namespace sumworks::kernels {
namespace {

// VPTERNLOGD's truth table for x ^ y ^ z: bit i of 0x96 is the parity of the three bits of i.
constexpr int kXor3 = 0x96;

struct Avx512Rotates {
    template <int Bits>
    static __m256i RotateLeft(__m256i x) {
        return _mm256_rol_epi32(x, Bits);
    }
    static __m256i Xor3(__m256i x, __m256i y, __m256i z) {
        return _mm256_ternarylogic_epi32(x, y, z, kXor3);
    }
};

}  // namespace

void Sha1Avx512(uint32_t state[5], const uint8_t* blocks, size_t count) {
    PairScheduled<Sha1Method<Avx512Rotates>>(state, blocks, count);
}

}  // namespace sumworks::kernels
