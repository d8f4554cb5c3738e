// SHA-256 block transform in scalar code built with BMI2: RORX rotates into a new register,
// so Σ0 and Σ1 are three independent rotates instead of a nested chain with copies.
#include "digest/kernels.h"
#include "digest/sha2_rounds.h"

namespace sumworks::kernels {

void Sha256Bmi2(uint32_t state[8], const uint8_t* blocks, size_t count) {
    Sha2RollingSchedule(state, blocks, count);
}

}  // namespace sumworks::kernels
