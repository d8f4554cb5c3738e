/*
 * Reads and writes a buffer it neither allocates nor frees, through one position that both
 * directions share. Attach opens it, and rewind or a new Attach starts over from the first byte.
 */
#include "jobs/memory_stream.h"

#include <cstring>

namespace sumworks {

int32_t MemoryStream::read(uint8_t* destination, uint32_t count) {
    if (!openFlag_ || position_ >= totalSize_) {
        return -1;
    }
    // Cut to what is left: with size 10 and position 8, a request for 5 copies 2.
    if (count > totalSize_ - position_) {
        count = static_cast<uint32_t>(totalSize_ - position_);
    }
    std::memcpy(destination, buffer_ + position_, count);
    position_ += count;
    return static_cast<int32_t>(count);
}

int32_t MemoryStream::write(const uint8_t* source, uint32_t count) {
    if (!openFlag_) {
        return 0;
    }
    std::memcpy(buffer_ + position_, source, count);
    position_ += count;
    // Not counted in the position, so the next write overwrites it.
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

void MemoryStream::Attach(uint8_t* buffer, uint64_t size) {
    buffer_ = buffer;
    totalSize_ = size;
    position_ = 0;
    openFlag_ = true;
}

void MemoryStream::ResetClosed() {
    openFlag_ = false;
    canRead_ = false;
    canWrite_ = false;
    totalSize_ = 0;
    position_ = 0;
}

}  // namespace sumworks
