// SHA-1 block transform on the SHA extensions (SHA-NI): one stream (sha1_shani_rounds.h).
#include "digest/arch/x86/sha1_shani_rounds.h"
#include "digest/kernels.h"

namespace sumworks::kernels {

void Sha1ShaNi(uint32_t state[5], const uint8_t* blocks, size_t count) {
    Sha1Registers r[1] = {LoadSha1State(state)};
    const uint8_t* const streams[1] = {blocks};
    Sha1ShaNiStreams(r, streams, count);
    StoreSha1State(r[0], state);
}

}  // namespace sumworks::kernels
