// A byte stream over a file opened read-only by path: a job's input.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "jobs/byte_stream.h"
#include "sumworks.h"

namespace sumworks {

// What an open came to: SW_INPUT_OK, or why it failed (SW_INPUT_*) with the errno behind it
// (EISDIR for a folder; 0 when no system call failed, as for a pipe the open itself accepts).
struct OpenOutcome {
    int32_t reason = SW_INPUT_OK;
    int32_t error = 0;

    explicit operator bool() const { return reason == SW_INPUT_OK; }
};

// The reason an open's errno stands for.
int32_t InputReasonOfErrno(int error);

class FileStream : public ByteStream {
public:
    FileStream() = default;
    ~FileStream() override;

    // Opens a regular file or a block device read-only; anything else (directories, FIFOs,
    // sockets, character devices) is refused without waiting for it. A stream that is open is
    // closed first, also when the new open then fails. The outcome comes from the open and its
    // fstat alone: finding out why costs no further system call.
    OpenOutcome open(const char* path);
    int32_t read(uint8_t* destination, uint32_t count) override;
    void close() override;
    uint64_t size() const override { return totalSize_; }
    uint64_t position() const override { return position_; }
    bool isOpen() const override { return openFlag_; }
    // Needs the stream open. A stream not read since its open is at its start already: that
    // rewind costs no system call and keeps the size the open looked at.
    bool rewind() override;

    // Back to the closed state: size and position 0.
    void ResetClosed();
    // The open file's descriptor, -1 when closed: for readers that pread parts of it.
    int Handle() const { return handle_; }

private:
    void RefreshSize();
    void TakeSize(const struct stat& status);

    int handle_ = -1;
    bool unreadSinceOpen_ = false;
};

}  // namespace sumworks
