// SHA-256 block transform on the SHA extensions (SHA-NI): one stream
// (sha256_shani_rounds.h).
#include "digest/arch/x86/sha256_shani_rounds.h"
#include "digest/kernels.h"

namespace sumworks::kernels {

void Sha256ShaNi(uint32_t state[8], const uint8_t* blocks, size_t count) {
    Sha256Registers r[1] = {LoadSha256State(state)};
    const uint8_t* const streams[1] = {blocks};
    Sha256ShaNiStreams(r, streams, count);
    StoreSha256State(r[0], state);
}

}  // namespace sumworks::kernels
