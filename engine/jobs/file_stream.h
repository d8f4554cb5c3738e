// A byte stream over a file opened by path.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <vector>

#include "jobs/byte_stream.h"

namespace sumworks {

class FileStream : public ByteStream {
public:
    FileStream();
    ~FileStream() override;

    // Opens a regular file or a block device; anything else (directories, FIFOs, sockets,
    // character devices) is refused without waiting for it. A stream that is open is closed
    // first, also when the new open then fails.
    bool open(const char* path, uint32_t mode) override;
    int32_t read(uint8_t* destination, uint32_t count) override;
    int32_t write(const uint8_t* source, uint32_t count) override;
    void close() override;
    uint64_t size() const override { return totalSize_; }
    uint64_t position() const override { return position_; }
    bool isOpen() const override { return openFlag_; }
    int32_t reservedQuery() const override { return 0; }
    bool isFile() const override { return true; }
    void refreshSize() override;
    // Needs the stream open for reading. A stream not read since its open is at its start
    // already: that rewind costs no system call and keeps the size the open looked at.
    bool rewind() override;

    // Back to the closed state: no access, size and position 0. The path is kept.
    void ResetClosed();
    bool CanRead() const { return canRead_; }
    bool CanWrite() const { return canWrite_; }
    // The path of the last successful open (empty before one).
    const char* Path() const { return path_.data(); }
    // The open file's descriptor, -1 when closed: for readers that pread parts of it.
    int Handle() const { return handle_; }
    size_t PathCapacity() const { return path_.size(); }

private:
    void StorePath(const char* path);
    void TakeSize(const struct stat& status);

    int handle_ = -1;
    bool unreadSinceOpen_ = false;
    std::vector<char> path_;
};

}  // namespace sumworks
