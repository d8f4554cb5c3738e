// SHA-1 on the SHA extensions, two messages interleaved on one core (sha1_shani_rounds.h,
// shani_lanes.h).
#include "digest/arch/x86/sha1_shani_rounds.h"
#include "digest/arch/x86/shani_lanes.h"
#include "digest/kernels.h"

namespace sumworks::kernels {

void Sha1ShaNiX2(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]) {
    InterleavedLanes<Sha1ShaNiForm, 2>(states, blocks, counts);
}

}  // namespace sumworks::kernels
