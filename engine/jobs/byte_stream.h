// The byte stream interface through which a job reads its input and writes its result.
#pragma once

#include <cstdint>

namespace sumworks {

// Mode word of FileStream::open.
enum OpenMode : uint32_t {
    OpenRead = 0x1,
    OpenWrite = 0x2,
    OpenShareRead = 0x10,  // others may read meanwhile; there is no such restriction on Linux
    OpenCreateAlways = 0x100,
    OpenExisting = 0x200,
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

protected:
    bool openFlag_ = false;
    uint64_t totalSize_ = 0;
    uint64_t position_ = 0;
    bool canRead_ = false;
    bool canWrite_ = false;
};

}  // namespace sumworks
