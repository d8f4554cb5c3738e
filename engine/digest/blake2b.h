// BLAKE2b-512 (RFC 7693), unkeyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blake2b_constants.h"
#include "digest_support.h"

namespace sumworks {

// Unlike the Merkle-Damgard methods, BLAKE2b has no padding: its last block is compressed
// with the final flag and the message's exact byte count. So the block that may turn out to
// be the last (even when it is full) stays pending until the result is asked for, and the
// empty message compresses one zero block.
class Blake2bDigest final : public FinishOnceDigest<64, false> {
public:
    Blake2bDigest() { Init(); }

    void Init() override;
    void Update(const uint8_t* data, uint32_t length) override;

private:
    static constexpr size_t kBlockSize = kernels::kBlake2bBlockSize;

    void Finish(uint8_t* bytes) override;

    uint64_t state_[8];
    uint64_t counter_[2];
    alignas(64) uint8_t block_[kBlockSize];
    size_t pending_;  // bytes in block_, 0..128
};

}  // namespace sumworks
