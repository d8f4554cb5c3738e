#include "digest_batch.h"

namespace sumworks {

uint32_t BatchWidth(int32_t) {
    return 1;
}

void UpdateBatch(int32_t, std::span<const BatchPart> parts) {
    for (const BatchPart& part : parts) {
        part.digest->Update(part.data, part.length);
    }
}

}  // namespace sumworks
