// Multi-buffer SHA-1 on AVX-512: sixteen messages, one per 32-bit lane.
#include "digest/arch/x86/lanes_avx512.h"
#include "digest/arch/x86/multi_lanes.h"
#include "digest/kernels.h"

namespace sumworks::kernels {

void Sha1MultiAvx512(uint32_t* const states[], const uint8_t* const blocks[],
                     const size_t counts[]) {
    Sha1Lanes<Avx512Lanes>(states, blocks, counts);
}

}  // namespace sumworks::kernels
