// SHA-256 on the SHA extensions, two messages interleaved on one core
// (sha256_shani_rounds.h): their blocks in common go together, the longer one's rest alone.
#include <algorithm>

#include "digest/arch/x86/sha256_shani_rounds.h"
#include "digest/kernels.h"

namespace sumworks::kernels {

void Sha256ShaNiX2(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]) {
    const size_t together = std::min(counts[0], counts[1]);
    if (together != 0) {
        Sha256Registers r[2] = {LoadSha256State(states[0]), LoadSha256State(states[1])};
        const uint8_t* const streams[2] = {blocks[0], blocks[1]};
        Sha256ShaNiStreams(r, streams, together);
        StoreSha256State(r[0], states[0]);
        StoreSha256State(r[1], states[1]);
    }
    for (size_t s = 0; s < 2; ++s) {
        if (counts[s] > together) {
            Sha256ShaNi(states[s], blocks[s] + 64 * together, counts[s] - together);
        }
    }
}

}  // namespace sumworks::kernels
