// SHA-256 on the SHA extensions, four messages interleaved on one core (sha256_shani_rounds.h,
// shani_lanes.h).
#include "digest/arch/x86/sha256_shani_rounds.h"
#include "digest/arch/x86/shani_lanes.h"
#include "digest/kernels.h"

namespace sumworks::kernels {

void Sha256ShaNiX4(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]) {
    InterleavedLanes<Sha256ShaNiForm, 4>(states, blocks, counts);
}

}  // namespace sumworks::kernels
