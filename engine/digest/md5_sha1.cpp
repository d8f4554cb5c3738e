/*
 * Passes whole MD5 and SHA-1 blocks to the kernels that Active picks on its first call.
 */
#include "md5_sha1.h"

#include "kernels.h"

namespace sumworks {

void Md5Traits::Transform(Word* state, const uint8_t* blocks, size_t count) {
    kernels::Active().md5(state, blocks, count);
}

void Sha1Traits::Transform(Word* state, const uint8_t* blocks, size_t count) {
    kernels::Active().sha1(state, blocks, count);
}

}  // namespace sumworks
