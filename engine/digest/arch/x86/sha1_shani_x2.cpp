// SHA-1 on the SHA extensions, two messages interleaved on one core
// (sha1_shani_rounds.h): their blocks in common go together, the longer one's rest alone.
#include <algorithm>

#include "digest/arch/x86/sha1_shani_rounds.h"
#include "digest/kernels.h"

namespace sumworks::kernels {

void Sha1ShaNiX2(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]) {
    const size_t together = std::min(counts[0], counts[1]);
    if (together != 0) {
        Sha1Registers r[2] = {LoadSha1State(states[0]), LoadSha1State(states[1])};
        const uint8_t* const streams[2] = {blocks[0], blocks[1]};
        Sha1ShaNiStreams(r, streams, together);
        StoreSha1State(r[0], states[0]);
        StoreSha1State(r[1], states[1]);
    }
    for (size_t s = 0; s < 2; ++s) {
        if (counts[s] > together) {
            Sha1ShaNi(states[s], blocks[s] + 64 * together, counts[s] - together);
        }
    }
}

}  // namespace sumworks::kernels
