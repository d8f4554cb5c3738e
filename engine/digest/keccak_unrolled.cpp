// Keccak-f[1600] with the lanes in locals and each round one straight pass, for any CPU (and,
// built with BMI1 and BMI2, with ANDN and RORX in arch/x86/keccak_bmi.cpp). The code is in
// keccak_rounds.h.
#include "keccak_rounds.h"
#include "kernels.h"

namespace sumworks::kernels {

void KeccakUnrolled(uint64_t state[25], const uint8_t* blocks, size_t count, size_t rate) {
    KeccakAbsorbAnyRate(state, blocks, count, rate);
}

}  // namespace sumworks::kernels
