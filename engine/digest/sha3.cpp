#include "sha3.h"

#include <algorithm>

#include "kernels.h"

namespace sumworks {

template <size_t ResultBytes>
void Sha3Digest<ResultBytes>::Init() {
    std::fill(std::begin(state_), std::end(state_), uint64_t{0});
    buffer_.Clear();
    this->Restart();
}

template <size_t ResultBytes>
void Sha3Digest<ResultBytes>::Update(const uint8_t* data, uint32_t length) {
    const auto absorb = kernels::Active().keccak;
    buffer_.Feed(data, length, [this, absorb](const uint8_t* blocks, size_t count) {
        absorb(state_, blocks, count, kRate);
    });
}

template <size_t ResultBytes>
void Sha3Digest<ResultBytes>::Finish(uint8_t* bytes) {
    // The domain bits 01 and the first padding bit make 0x06 after the message; the last bit of
    // the block is the closing padding bit. With one byte of room both fall into it: 0x86.
    uint8_t padding[kRate] = {};
    const size_t padLength = kRate - buffer_.pending();
    padding[0] = 0x06;
    padding[padLength - 1] |= 0x80;
    const auto absorb = kernels::Active().keccak;
    buffer_.Feed(padding, padLength, [this, absorb](const uint8_t* blocks, size_t count) {
        absorb(state_, blocks, count, kRate);
    });
    for (size_t i = 0; i < ResultBytes; ++i) {
        bytes[i] = static_cast<uint8_t>(state_[i / 8] >> (8 * (i % 8)));
    }
}

template class Sha3Digest<28>;
template class Sha3Digest<32>;
template class Sha3Digest<48>;
template class Sha3Digest<64>;

}  // namespace sumworks
