#include "xxh3.h"

#include <xxhash.h>
#if SUMWORKS_XXHASH_DISPATCH
#define XXH_DISPATCH_DISABLE_REPLACE
#include <xxh_x86dispatch.h>
#endif

#include <cstring>
#include <new>

namespace sumworks {
namespace {

// The updates that choose the widest vector unit of the CPU where the library has them.
XXH_errorcode Update64(XXH3_state_t* state, const uint8_t* data, size_t length) {
#if SUMWORKS_XXHASH_DISPATCH
    return XXH3_64bits_update_dispatch(state, data, length);
#else
    return XXH3_64bits_update(state, data, length);
#endif
}

XXH_errorcode Update128(XXH3_state_t* state, const uint8_t* data, size_t length) {
#if SUMWORKS_XXHASH_DISPATCH
    return XXH3_128bits_update_dispatch(state, data, length);
#else
    return XXH3_128bits_update(state, data, length);
#endif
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
