/*
 * Copies result bytes into the caller's buffer at a position that advances only while the stream
 * is open.
 */
#include "jobs/memory_stream.h"

#include <cstring>

namespace sumworks {

int32_t MemoryStream::write(const uint8_t* source, uint32_t count) {
    if (!openFlag_) {
        return 0;
    }
    std::memcpy(buffer_ + position_, source, count);
    position_ += count;
    // Not counted in position_, so the next write overwrites it; the buffer needs count + 1 free
    // bytes.
    buffer_[position_] = 0;
    return static_cast<int32_t>(count);
}

bool MemoryStream::rewind() {
    if (!openFlag_) {
        return false;
    }
    position_ = 0;
    return true;
}

void MemoryStream::Attach(uint8_t* buffer) {
    buffer_ = buffer;
    position_ = 0;
    openFlag_ = true;
}

void MemoryStream::ResetClosed() {
    openFlag_ = false;
    position_ = 0;
}

}  // namespace sumworks
