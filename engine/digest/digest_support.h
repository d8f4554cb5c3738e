// Pieces shared by the digest classes: the pending-block buffer and the hexadecimal text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digest.h"

namespace sumworks {

// Holds the bytes of an incomplete block between Update calls. Whole blocks go to the
// kernel straight from the caller's data; only the ragged ends are copied.
template <size_t BlockSize>
class BlockBuffer {
public:
    void Clear() { pending_ = 0; }
    size_t pending() const { return pending_; }

    template <class Transform>
    void Feed(const uint8_t* data, size_t length, Transform&& transform) {
        TopUp(data, length, transform);
        const size_t whole = length / BlockSize;
        if (whole != 0) {
            transform(data, whole);
            data += whole * BlockSize;
            length -= whole * BlockSize;
        }
        Keep(data, length);
    }

    // Moves bytes from the front of data into the pending block, transforming it once full,
    // and advances data past them. What is left of data starts on a block boundary, or is empty.
    template <class Transform>
    void TopUp(const uint8_t*& data, size_t& length, Transform&& transform) {
        if (pending_ == 0) {
            return;
        }
        const size_t take = std::min(BlockSize - pending_, length);
        std::memcpy(block_ + pending_, data, take);
        pending_ += take;
        data += take;
        length -= take;
        if (pending_ == BlockSize) {
            transform(block_, size_t{1});
            pending_ = 0;
        }
    }

    // Keeps a ragged end of fewer than BlockSize bytes, once the pending block is empty.
    void Keep(const uint8_t* data, size_t length) {
        if (length != 0) {
            std::memcpy(block_ + pending_, data, length);
        }
        pending_ += length;
    }

private:
    alignas(64) uint8_t block_[BlockSize];
    size_t pending_ = 0;
};

// Writes two hexadecimal digits per byte and a terminating zero.
inline void WriteHex(const uint8_t* bytes, size_t count, bool upperCase, char* out) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    out[2 * count] = '\0';
}

// Finishes a message once, at the first request for a result, and serves the stored text
// and bytes until the next Init (which calls Restart).
template <size_t Size, bool UpperCaseText>
class FinishOnceDigest : public Digest {
public:
    const char* GetText() final {
        EnsureFinished();
        return text_;
    }

    const uint8_t* GetBytes() final {
        EnsureFinished();
        return bytes_;
    }

    int32_t GetSize() const final { return static_cast<int32_t>(Size); }

protected:
    void Restart() { finished_ = false; }
    // Completes the message and writes its Size result bytes.
    virtual void Finish(uint8_t* bytes) = 0;

private:
    void EnsureFinished() {
        if (!finished_) {
            Finish(bytes_);
            WriteHex(bytes_, Size, UpperCaseText, text_);
            finished_ = true;
        }
    }

    bool finished_ = false;
    uint8_t bytes_[Size] = {};
    char text_[2 * Size + 1] = {};
};

}  // namespace sumworks
