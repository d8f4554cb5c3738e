// CRC16 and CRC32 by carry-less multiply folding on 16-byte registers (SSE4.1 + PCLMULQDQ).
//
// Instead of feeding the register one byte at a time, folding keeps four 16-byte accumulators
// that each stand for the message so far, modulo the polynomial, and advances each by 64 bytes
// per step with two carry-less multiplies: 64 bytes for eight multiplies and four XORs, in four
// independent chains. Only at the end is the accumulator reduced to the 32-bit register (a
// Barrett division). The method, its constants and how the 16-bit CRC shares the 32-bit code are
// described in crc_fold_constants.h.
#include "crc_fold128.h"

namespace sumworks::kernels {

uint16_t Crc16Pclmul(uint16_t reg, const uint8_t* data, size_t length) {
    return crcfold::Crc128(reg, data, length);
}

uint32_t Crc32Pclmul(uint32_t reg, const uint8_t* data, size_t length) {
    return crcfold::Crc128(reg, data, length);
}

}  // namespace sumworks::kernels
