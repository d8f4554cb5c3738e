// A byte stream over a memory buffer that belongs to someone else.
#pragma once

#include "jobs/byte_stream.h"

namespace sumworks {

class MemoryStream : public ByteStream {
public:
    // Never opened by path: the owner attaches a buffer instead.
    bool open(const char*, uint32_t) override { return false; }
    int32_t read(uint8_t* destination, uint32_t count) override;
    // Appends at the position and keeps a zero byte behind the data; the buffer must have room.
    int32_t write(const uint8_t* source, uint32_t count) override;
    void close() override { openFlag_ = false; }
    uint64_t size() const override { return totalSize_; }
    uint64_t position() const override { return position_; }
    bool isOpen() const override { return openFlag_; }
    int32_t reservedQuery() const override { return 0; }
    bool isFile() const override { return false; }
    void refreshSize() override {}
    // Back to the buffer's start, so that the next write lands there again.
    bool rewind() override;

    // Opens the stream over `buffer`, holding `size` bytes to read, at position 0.
    void Attach(uint8_t* buffer, uint64_t size);
    // Back to the closed state: size and position 0; the buffer address is kept.
    void ResetClosed();
    uint8_t* Buffer() const { return buffer_; }

private:
    uint8_t* buffer_ = nullptr;
};

}  // namespace sumworks
