/*
 * Forwards both digests' block transforms to the functions kernels::Active() supplies, asking
 * again on every call.
 */
#include "sha2.h"

#include "kernels.h"

namespace sumworks {

void Sha256Traits::Transform(Word* state, const uint8_t* blocks, size_t count) {
    kernels::Active().sha256(state, blocks, count);
}

void Sha512Traits::Transform(Word* state, const uint8_t* blocks, size_t count) {
    kernels::Active().sha512(state, blocks, count);
}

}  // namespace sumworks
