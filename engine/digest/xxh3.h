// XXH3-64 and XXH128 with seed 0, through the streaming interface of the system's libxxhash.
// Built only where the engine is configured with it (SUMWORKS_HAVE_XXHASH).
#pragma once

#include <cstdint>
#include <memory>

#include "digest_support.h"

struct XXH3_state_s;

namespace sumworks {

struct Xxh3StateDeleter {
    void operator()(XXH3_state_s* state) const;
};
using Xxh3State = std::unique_ptr<XXH3_state_s, Xxh3StateDeleter>;

// The result bytes are the canonical form, most significant byte first, as the library's
// own tools print them: 8 bytes for XXH3-64, 16 (high half first) for XXH128.
template <size_t ResultBytes>
class Xxh3Digest final : public FinishOnceDigest<ResultBytes, false> {
    static_assert(ResultBytes == 8 || ResultBytes == 16);

public:
    Xxh3Digest();

    void Init() override;
    void Update(const uint8_t* data, uint32_t length) override;

private:
    void Finish(uint8_t* bytes) override;

    Xxh3State state_;
};

using Xxh3_64Digest = Xxh3Digest<8>;
using Xxh128Digest = Xxh3Digest<16>;

extern template class Xxh3Digest<8>;
extern template class Xxh3Digest<16>;

}  // namespace sumworks
