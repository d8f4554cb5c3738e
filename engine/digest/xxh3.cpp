#include "xxh3.h"

#include <xxhash.h>
#if SUMWORKS_XXHASH_DISPATCH
#define XXH_DISPATCH_DISABLE_REPLACE
#include <xxh_x86dispatch.h>
#endif

#include <cstring>
#include <new>

#include "cpu_features.h"
#include "kernels.h"

namespace sumworks {
namespace {

// The library's updates that pick AVX2 or AVX-512 by themselves, where it has them; not where
// the engine is held to its portable kernels or AVX2 is removed from its choice, so that those
// paths can still be measured and tested here.
#if SUMWORKS_XXHASH_DISPATCH
bool VectorUpdates() {
    static const bool chosen = !kernels::PortableForced() && DetectCpuFeatures().avx2;
    return chosen;
}
#endif

XXH_errorcode Update64(XXH3_state_t* state, const uint8_t* data, size_t length) {
#if SUMWORKS_XXHASH_DISPATCH
    if (VectorUpdates()) {
        return XXH3_64bits_update_dispatch(state, data, length);
    }
#endif
    return XXH3_64bits_update(state, data, length);
}

XXH_errorcode Update128(XXH3_state_t* state, const uint8_t* data, size_t length) {
#if SUMWORKS_XXHASH_DISPATCH
    if (VectorUpdates()) {
        return XXH3_128bits_update_dispatch(state, data, length);
    }
#endif
    return XXH3_128bits_update(state, data, length);
}

}  // namespace

void Xxh3StateDeleter::operator()(XXH3_state_s* state) const {
    XXH3_freeState(state);
}

template <size_t ResultBytes>
Xxh3Digest<ResultBytes>::Xxh3Digest() : state_(XXH3_createState()) {
    if (!state_) {
        throw std::bad_alloc();
    }
    Init();
}

template <size_t ResultBytes>
void Xxh3Digest<ResultBytes>::Init() {
    // The resets only fail for a null state, which the constructor rules out.
    if constexpr (ResultBytes == 8) {
        (void)XXH3_64bits_reset(state_.get());
    } else {
        (void)XXH3_128bits_reset(state_.get());
    }
    this->Restart();
}

template <size_t ResultBytes>
void Xxh3Digest<ResultBytes>::Update(const uint8_t* data, uint32_t length) {
    if (length == 0) {
        return;
    }
    if constexpr (ResultBytes == 8) {
        (void)Update64(state_.get(), data, length);
    } else {
        (void)Update128(state_.get(), data, length);
    }
}

template <size_t ResultBytes>
void Xxh3Digest<ResultBytes>::Finish(uint8_t* bytes) {
    if constexpr (ResultBytes == 8) {
        XXH64_canonical_t canonical;
        XXH64_canonicalFromHash(&canonical, XXH3_64bits_digest(state_.get()));
        std::memcpy(bytes, canonical.digest, sizeof canonical.digest);
    } else {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_.get()));
        std::memcpy(bytes, canonical.digest, sizeof canonical.digest);
    }
}

template class Xxh3Digest<8>;
template class Xxh3Digest<16>;

}  // namespace sumworks
