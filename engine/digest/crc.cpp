/*
 * Passes the running register through the active kernel, so a message may arrive in pieces of any
 * size.
 */
#include "crc.h"

#include "kernels.h"

namespace sumworks {

uint16_t Crc16Traits::Advance(uint16_t reg, const uint8_t* data, size_t length) {
    return kernels::Active().crc16(reg, data, length);
}

uint32_t Crc32Traits::Advance(uint32_t reg, const uint8_t* data, size_t length) {
    return kernels::Active().crc32(reg, data, length);
}

}  // namespace sumworks
