// The output of a job: the caller's buffer, which receives a run's result text.
#pragma once

#include <cstdint>

namespace sumworks {

class MemoryStream {
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Appends at the position and keeps a zero byte behind the data; the buffer must have room.
    // Writes nothing (0) while no buffer is attached.
    int32_t write(const uint8_t* source, uint32_t count);
    void close() { openFlag_ = false; }
    // Holds nothing to read: the buffer only receives.
    uint64_t size() const { return 0; }
    uint64_t position() const { return position_; }
    bool isOpen() const { return openFlag_; }
    // Back to the buffer's start, so that the next write lands there again.
    bool rewind();

    // Opens the stream over `buffer`, at position 0.
    void Attach(uint8_t* buffer);
    // Back to the closed state at position 0; the buffer address is kept.
    void ResetClosed();
    uint8_t* Buffer() const { return buffer_; }

private:
    uint8_t* buffer_ = nullptr;
    bool openFlag_ = false;
    uint64_t position_ = 0;
};

}  // namespace sumworks
