// The byte stream interface through which a job reads its input and writes its result.
#pragma once

#include <cstdint>

#include "sumworks.h"

namespace sumworks {

// Mode word of FileStream::open.
enum OpenMode : uint32_t {
    OpenRead = SW_OPEN_READ,
    OpenWrite = 0x2,
    OpenShareRead = SW_OPEN_SHARE_READ,  // others may read meanwhile; no restriction on Linux
    OpenCreateAlways = 0x100,
    OpenExisting = SW_OPEN_EXISTING,
    OpenAlways = 0x400,
};

// How a job opens its input: read access, existing files only.
inline constexpr uint32_t kInputOpenMode = OpenRead | OpenShareRead | OpenExisting;

class ByteStream {
public:
    ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    virtual ~ByteStream() = default;

    virtual bool open(const char* path, uint32_t mode) = 0;
    // Bytes read, 0 at the end of the data, or -1.
    virtual int32_t read(uint8_t* destination, uint32_t count) = 0;
    // Bytes written, or -1 (FileStream) or 0 (MemoryStream) when refused.
    virtual int32_t write(const uint8_t* source, uint32_t count) = 0;
    virtual void close() = 0;
    virtual uint64_t size() const = 0;
    virtual uint64_t position() const = 0;
    virtual bool isOpen() const = 0;
    virtual int32_t reservedQuery() const = 0;
    virtual bool isFile() const = 0;
    virtual void refreshSize() = 0;
    // Back to the start of the data, for another pass over it (the size is looked at again).
    // False when the stream is not open for it.
    virtual bool rewind() = 0;

protected:
    bool openFlag_ = false;
    uint64_t totalSize_ = 0;
    uint64_t position_ = 0;
    bool canRead_ = false;
    bool canWrite_ = false;
};

}  // namespace sumworks
