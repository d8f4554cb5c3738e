// The reference CRC kernels: one table lookup per byte.
#include "crc_tables.h"
#include "kernels.h"

namespace sumworks::kernels {

uint16_t Crc16Bytewise(uint16_t reg, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        reg = static_cast<uint16_t>((reg >> 8) ^ kCrc16Table[(reg ^ data[i]) & 0xFF]);
    }
    return reg;
}

uint32_t Crc32Bytewise(uint32_t reg, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        reg = (reg >> 8) ^ kCrc32Table[(reg ^ data[i]) & 0xFF];
    }
    return reg;
}

}  // namespace sumworks::kernels
