// SHA3-224, SHA3-256, SHA3-384 and SHA3-512 (FIPS 202): the Keccak sponge with a capacity of
// twice the result, the domain bits 01 and pad10*1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest_support.h"

namespace sumworks {

// Absorbs whole blocks through the active Keccak kernel; the result is at most one block, so
// it is squeezed without a further permutation.
template <size_t ResultBytes>
class Sha3Digest final : public FinishOnceDigest<ResultBytes, false> {
public:
    static constexpr size_t kRate = 200 - 2 * ResultBytes;

    Sha3Digest() { Init(); }

    void Init() override;
    void Update(const uint8_t* data, uint32_t length) override;

private:
    void Finish(uint8_t* bytes) override;

    uint64_t state_[25];
    BlockBuffer<kRate> buffer_;
};

using Sha3_224Digest = Sha3Digest<28>;
using Sha3_256Digest = Sha3Digest<32>;
using Sha3_384Digest = Sha3Digest<48>;
using Sha3_512Digest = Sha3Digest<64>;

extern template class Sha3Digest<28>;
extern template class Sha3Digest<32>;
extern template class Sha3Digest<48>;
extern template class Sha3Digest<64>;

}  // namespace sumworks
