// Keccak-f[1600] built with BMI1 and BMI2: chi's ~b & c is one ANDN, and RORX rotates into a
// new register, which saves the copies that rho's rotates otherwise need.
#include "digest/keccak_rounds.h"
#include "digest/kernels.h"

namespace sumworks::kernels {

void KeccakBmi(uint64_t state[25], const uint8_t* blocks, size_t count, size_t rate) {
    KeccakAbsorbAnyRate(state, blocks, count, rate);
}

}  // namespace sumworks::kernels
