// SHA-1 block transform for any x86-64: all 80 rounds unrolled over a rolling 16-word schedule.
//
// The reference form expands the full 80-word schedule into memory first and then runs the
// rounds in a loop that tests the round number each time. Here every round is written out with
// its function and constant fixed and the schedule is kept as the last 16 words only (the
// code is in sha1_rounds.h, which the vector kernels share).
#include "kernels.h"
#include "sha1_rounds.h"

namespace sumworks::kernels {

void Sha1Unrolled(uint32_t state[5], const uint8_t* blocks, size_t count) {
    Sha1RollingSchedule(state, blocks, count);
}

}  // namespace sumworks::kernels
