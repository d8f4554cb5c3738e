// The common frame of the block methods (MD5, SHA-1 and the SHA-2 family): pending block,
// message length, padding and the result forms. A traits type gives what differs.
#pragma once

#include <algorithm>
#include <cstdint>

#include "byte_order.h"
#include "digest.h"
#include "digest_support.h"

namespace sumworks {

// Traits provide: Word; kStateWords; kBlockSize; kLengthBytes (8 or 16); kBigEndian (length
// and result byte order); kInitial (the initial state); Transform(state, blocks, count); and,
// where the result is the state cut short (SHA-224, SHA-384), kResultBytes.
template <class Traits>
constexpr size_t BlockResultBytes() {
    if constexpr (requires { Traits::kResultBytes; }) {
        return Traits::kResultBytes;
    } else {
        return Traits::kStateWords * sizeof(typename Traits::Word);
    }
}

template <class Traits>
class BlockDigest : public FinishOnceDigest<BlockResultBytes<Traits>(), false> {
    using Word = typename Traits::Word;

public:
    BlockDigest() { Init(); }

    void Init() override {
        std::copy(std::begin(Traits::kInitial), std::end(Traits::kInitial), state_);
        buffer_.Clear();
        bitsLow_ = 0;
        bitsHigh_ = 0;
        this->Restart();
    }

    void Update(const uint8_t* data, uint32_t length) override {
        if (length == 0) {
            return;
        }
        Count(length);
        Feed(data, length);
    }

    // Several messages hashed together (digest_batch.cpp) take three steps in place of
    // Update. BeginPiece counts the bytes and fills the pending block from their front,
    // advancing data past what it took; the whole blocks then left go through a kernel on
    // State(); EndPiece keeps the rest, fewer than a block.
    void BeginPiece(const uint8_t*& data, size_t& length) {
        Count(length);
        buffer_.TopUp(data, length, [this](const uint8_t* blocks, size_t count) {
            Traits::Transform(state_, blocks, count);
        });
    }
    Word* State() { return state_; }
    void EndPiece(const uint8_t* data, size_t length) { buffer_.Keep(data, length); }

private:
    void Count(size_t length) {
        // The bit count wraps modulo 2^64, or 2^128 with a 16-byte length field.
        const uint64_t bits = uint64_t{length} << 3;
        bitsLow_ += bits;
        if (bitsLow_ < bits) {
            ++bitsHigh_;
        }
    }

    void Feed(const uint8_t* data, size_t length) {
        buffer_.Feed(data, length, [this](const uint8_t* blocks, size_t count) {
            Traits::Transform(state_, blocks, count);
        });
    }

    void Finish(uint8_t* bytes) override {
        // The length is taken before padding; it is not counted into itself.
        uint8_t lengthField[16] = {};
        constexpr size_t kLengthBytes = Traits::kLengthBytes;
        if constexpr (Traits::kBigEndian) {
            if constexpr (kLengthBytes == 16) {
                StoreBigEndian64(bitsHigh_, lengthField);
            }
            StoreBigEndian64(bitsLow_, lengthField + kLengthBytes - 8);
        } else {
            StoreLittleEndian32(static_cast<uint32_t>(bitsLow_), lengthField);
            StoreLittleEndian32(static_cast<uint32_t>(bitsLow_ >> 32), lengthField + 4);
        }

        static constexpr uint8_t kPadding[Traits::kBlockSize] = {0x80};
        const size_t room = Traits::kBlockSize - kLengthBytes;
        const size_t pending = buffer_.pending();
        const size_t padLength =
            pending < room ? room - pending : Traits::kBlockSize + room - pending;
        Feed(kPadding, padLength);
        Feed(lengthField, kLengthBytes);

        // The state words in order, as many bytes of them as the result has.
        for (size_t i = 0; i < BlockResultBytes<Traits>(); ++i) {
            const size_t b = i % sizeof(Word);
            const size_t shift = Traits::kBigEndian ? 8 * (sizeof(Word) - 1 - b) : 8 * b;
            bytes[i] = static_cast<uint8_t>(state_[i / sizeof(Word)] >> shift);
        }
    }

    Word state_[Traits::kStateWords];
    BlockBuffer<Traits::kBlockSize> buffer_;
    uint64_t bitsLow_ = 0;
    uint64_t bitsHigh_ = 0;
};

}  // namespace sumworks
