#include "crc.h"

#include "digest_support.h"
#include "kernels.h"

namespace sumworks {

void Crc16Digest::Init() {
    register_ = 0xFFFF;
    finished_ = false;
}

void Crc16Digest::Update(const uint8_t* data, uint32_t length) {
    register_ = kernels::Active().crc16(register_, data, length);
}

void Crc16Digest::Finish() {
    // CRC-16/MCRF4XX has no final XOR: the register is the result.
    bytes_[0] = static_cast<uint8_t>(register_ >> 8);
    bytes_[1] = static_cast<uint8_t>(register_);
    WriteHex(bytes_, sizeof bytes_, true, text_);
    finished_ = true;
}

const char* Crc16Digest::GetText() {
    if (!finished_) {
        Finish();
    }
    return text_;
}

const uint8_t* Crc16Digest::GetBytes() {
    if (!finished_) {
        Finish();
    }
    return bytes_;
}

void Crc32Digest::Init() {
    register_ = 0xFFFFFFFF;
    finished_ = false;
}

void Crc32Digest::Update(const uint8_t* data, uint32_t length) {
    register_ = kernels::Active().crc32(register_, data, length);
}

void Crc32Digest::Finish() {
    register_ = ~register_;  // inverted exactly once, however many results are asked for
    StoreBigEndian32(register_, bytes_);
    WriteHex(bytes_, sizeof bytes_, true, text_);
    finished_ = true;
}

const char* Crc32Digest::GetText() {
    if (!finished_) {
        Finish();
    }
    return text_;
}

const uint8_t* Crc32Digest::GetBytes() {
    if (!finished_) {
        Finish();
    }
    return bytes_;
}

}  // namespace sumworks
