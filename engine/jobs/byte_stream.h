// The stream through which a run reads its input: a job's file, or a test's bytes in memory.
#pragma once

#include <cstdint>

namespace sumworks {

class ByteStream {
public:
    ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    virtual ~ByteStream() = default;

    // Bytes read, 0 at the end of the data, or -1.
    virtual int32_t read(uint8_t* destination, uint32_t count) = 0;
    virtual void close() = 0;
    virtual uint64_t size() const = 0;
    virtual uint64_t position() const = 0;
    virtual bool isOpen() const = 0;
    // Back to the start of the data, for another pass over it (the size is looked at again).
    // False when the stream is not open for it.
    virtual bool rewind() = 0;

protected:
    bool openFlag_ = false;
    uint64_t totalSize_ = 0;
    uint64_t position_ = 0;
};

}  // namespace sumworks
