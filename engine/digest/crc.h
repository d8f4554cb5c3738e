// CRC16 (CRC-16/MCRF4XX) and CRC32 (ISO 3309 / IEEE 802.3): reflected, table-driven.
#pragma once

#include "digest.h"

namespace sumworks {

class Crc16Digest final : public Digest {
public:
    void Init() override;
    void Update(const uint8_t* data, uint32_t length) override;
    const char* GetText() override;
    const uint8_t* GetBytes() override;
    int32_t GetSize() const override { return 2; }

private:
    void Finish();

    uint16_t register_ = 0;  // zero until Init sets the initial value
    bool finished_ = false;
    char text_[5] = {};
    uint8_t bytes_[2] = {};
};

class Crc32Digest final : public Digest {
public:
    void Init() override;
    void Update(const uint8_t* data, uint32_t length) override;
    const char* GetText() override;
    const uint8_t* GetBytes() override;
    int32_t GetSize() const override { return 4; }

private:
    void Finish();

    uint32_t register_ = 0;  // zero until Init sets the initial value
    bool finished_ = false;
    char text_[9] = {};
    uint8_t bytes_[4] = {};
};

}  // namespace sumworks
