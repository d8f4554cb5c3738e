/*
 * Collects input into 128-byte blocks for the active BLAKE2b kernel. Init seeds the chaining
 * state, Update compresses all but the last 1 to 128 bytes, and Finish compresses those. The
 * kernel itself advances counter_ by the length passed.
 */
#include "blake2b.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_order.h"
#include "kernels.h"

namespace sumworks {

void Blake2bDigest::Init() {
    std::copy(std::begin(kernels::kBlake2bIv), std::end(kernels::kBlake2bIv), state_);
    state_[0] ^= kernels::kBlake2b512Parameters;
    counter_[0] = counter_[1] = 0;
    pending_ = 0;
    Restart();
}

void Blake2bDigest::Update(const uint8_t* data, uint32_t length) {
    size_t left = length;
    // Blocks are compressed only once a byte beyond them has arrived: until then each may be
    // the last one.
    if (pending_ + left > kBlockSize) {
        const auto compress = kernels::Active().blake2b;
        if (pending_ != 0) {
            // With 100 bytes pending and 200 arriving, 28 complete the block, one more block is
            // compressed straight from data, and 44 stay.
            const size_t take = kBlockSize - pending_;
            std::memcpy(block_ + pending_, data, take);
            data += take;
            left -= take;
            compress(state_, counter_, block_, 1, kBlockSize, false);
            pending_ = 0;
        }
        if (left > kBlockSize) {
            // For 256 bytes left this is 255 / 128 = 1, keeping a full block.
            const size_t whole = (left - 1) / kBlockSize;  // at least one byte stays behind
            compress(state_, counter_, data, whole, kBlockSize, false);
            data += whole * kBlockSize;
            left -= whole * kBlockSize;
        }
    }
    if (left != 0) {
        std::memcpy(block_ + pending_, data, left);
        pending_ += left;
    }
}

void Blake2bDigest::Finish(uint8_t* bytes) {
    // Clears leftovers of earlier blocks, which would change the result; the zeros are not
    // counted, as the length passed is pending_.
    std::memset(block_ + pending_, 0, kBlockSize - pending_);
    kernels::Active().blake2b(state_, counter_, block_, 1, static_cast<uint32_t>(pending_), true);
    for (size_t i = 0; i < 8; ++i) {
        StoreWord<uint64_t, std::endian::little>(state_[i], bytes + 8 * i);
    }
}

}  // namespace sumworks
