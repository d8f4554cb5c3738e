// CRC16 (CRC-16/MCRF4XX) and CRC32 (ISO 3309 / IEEE 802.3): reflected, table-driven.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest.h"
#include "digest_support.h"

namespace sumworks {

// Traits provide: Word; kInitial; kFinalXor; Advance(register, data, length).
template <class Traits>
class CrcDigest : public FinishOnceDigest<sizeof(typename Traits::Word), true> {
    using Word = typename Traits::Word;

public:
    void Init() override {
        register_ = Traits::kInitial;
        this->Restart();
    }

    void Update(const uint8_t* data, uint32_t length) override {
        register_ = Traits::Advance(register_, data, length);
    }

private:
    void Finish(uint8_t* bytes) override {
        register_ ^= Traits::kFinalXor;  // applied once: results are served from then on
        for (size_t i = 0; i < sizeof(Word); ++i) {
            bytes[i] = static_cast<uint8_t>(register_ >> (8 * (sizeof(Word) - 1 - i)));
        }
    }

    Word register_ = 0;  // zero until Init sets the initial value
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
