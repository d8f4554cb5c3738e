// An input stream for the engine's tests: bytes in memory whose reads can fail, throw or run a
// hook on demand, counted as they are asked for.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "pipeline/job_main.h"

namespace sumworks {

// An open input over bytes in memory whose reads can fail, throw or run a hook on demand. It
// gives at most `maxRead` bytes per read, one block unless told otherwise, and records how much
// each read asked for.
class ScriptedStream : public ByteStream {
public:
    explicit ScriptedStream(std::vector<uint8_t> data) : data_(std::move(data)) {
        openFlag_ = true;
        totalSize_ = data_.size();
    }
    int failAtRead = -1;   // this read (0-based) returns -1
    int throwAtRead = -1;  // this read throws
    uint32_t maxRead = kBlockSize;
    std::function<void(int)> beforeRead;
    std::vector<uint32_t> asked;

    int32_t read(uint8_t* destination, uint32_t count) override {
        const int index = reads_++;
        asked.push_back(count);
        count = std::min(count, maxRead);
        if (beforeRead) {
            beforeRead(index);
        }
        if (index == throwAtRead) {
            throw std::runtime_error("stream broke");
        }
        if (!openFlag_ || index == failAtRead) {
            return -1;
        }
        const auto got = static_cast<uint32_t>(std::min<uint64_t>(count, totalSize_ - position_));
        if (got > 0) {  // an empty stream's data() may be null, which memcpy never takes
            std::memcpy(destination, data_.data() + position_, got);
        }
        position_ += got;
        return static_cast<int32_t>(got);
    }
    void close() override { openFlag_ = false; }
    uint64_t size() const override { return totalSize_; }
    uint64_t position() const override { return position_; }
    bool isOpen() const override { return openFlag_; }
    bool rewind() override {
        position_ = 0;
        return openFlag_;
    }

private:
    std::vector<uint8_t> data_;
    int reads_ = 0;
};

}  // namespace sumworks
