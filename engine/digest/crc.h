// CRC16 (CRC-16/MCRF4XX) and CRC32 (ISO 3309 / IEEE 802.3): reflected, table-driven.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest.h"
#include "digest_support.h"

namespace sumworks {

// Traits provide: Word; kInitial; kFinalXor; Advance(register, data, length).
template <class Traits>
class CrcDigest : public Digest {
    using Word = typename Traits::Word;
    static constexpr size_t kSize = sizeof(Word);

public:
    void Init() override {
        register_ = Traits::kInitial;
        finished_ = false;
    }

    void Update(const uint8_t* data, uint32_t length) override {
        register_ = Traits::Advance(register_, data, length);
    }

    const char* GetText() override {
        if (!finished_) {
            Finish();
        }
        return text_;
    }

    const uint8_t* GetBytes() override {
        if (!finished_) {
            Finish();
        }
        return bytes_;
    }

    int32_t GetSize() const override { return static_cast<int32_t>(kSize); }

private:
    void Finish() {
        register_ ^= Traits::kFinalXor;  // applied exactly once, however many results are asked for
        for (size_t i = 0; i < kSize; ++i) {
            bytes_[i] = static_cast<uint8_t>(register_ >> (8 * (kSize - 1 - i)));
        }
        WriteHex(bytes_, kSize, true, text_);
        finished_ = true;
    }

    Word register_ = 0;  // zero until Init sets the initial value
    bool finished_ = false;
    uint8_t bytes_[kSize] = {};
    char text_[2 * kSize + 1] = {};
};

struct Crc16Traits {
    using Word = uint16_t;
    static constexpr Word kInitial = 0xFFFF;
    static constexpr Word kFinalXor = 0;  // CRC-16/MCRF4XX: the register is the result
    static Word Advance(Word reg, const uint8_t* data, size_t length);
};

struct Crc32Traits {
    using Word = uint32_t;
    static constexpr Word kInitial = 0xFFFFFFFF;
    static constexpr Word kFinalXor = 0xFFFFFFFF;
    static Word Advance(Word reg, const uint8_t* data, size_t length);
};

class Crc16Digest final : public CrcDigest<Crc16Traits> {};
class Crc32Digest final : public CrcDigest<Crc32Traits> {};

}  // namespace sumworks
