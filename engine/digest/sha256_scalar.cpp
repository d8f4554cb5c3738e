// SHA-256 block transform in plain 32-bit integer code, for any x86-64 CPU (and, built with
// BMI2, the rounds' rotates as RORX in arch/x86/sha256_bmi2.cpp).
//
// Faster than the reference form because
// - the rounds are unrolled and the working words keep fixed registers (no a..h shuffle);
// - the message schedule is a rolling window of 16 words computed just before the round that
//   needs it, instead of a 64-word array filled in a separate pass;
// - the sums of a round are ordered for a short dependency chain, and majority reuses what
//   the round before computed.
// The code is in sha2_rounds.h, which SHA-512 and the vector kernels share.
#include "kernels.h"
#include "sha2_rounds.h"

namespace sumworks::kernels {

void Sha256Scalar(uint32_t state[8], const uint8_t* blocks, size_t count) {
    Sha2RollingSchedule(state, blocks, count);
}

}  // namespace sumworks::kernels
