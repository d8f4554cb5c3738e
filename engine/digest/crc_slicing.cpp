// Portable CRC kernels by slicing: sixteen bytes per step instead of one.
//
// The byte-wise form has one long dependency chain: every byte's table lookup needs the
// register produced by the byte before. Slicing breaks the chain. Table k holds the register
// change caused by a byte followed by k zero bytes, so the contribution of each byte of a
// 16-byte step can be looked up independently (byte j is followed by 15 - j bytes of the step)
// and the sixteen lookups XOR-ed together; only the register's entry into the first bytes
// depends on the previous step. The out-of-order core runs the lookups in parallel.
//
// Steps of 16, then one of 8 and one of 4, then single bytes: the same tables serve every
// step width, so short inputs and tails take few byte-wise steps.
#include <array>
#include <bit>
#include <cstring>

#include "crc_tables.h"
#include "kernels.h"

namespace sumworks::kernels {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the slices are read as little-endian words");

constexpr size_t kSlices = 16;

template <class Word>
using SliceTables = std::array<std::array<Word, 256>, kSlices>;

// Table 0 is the byte-wise table; table k is table k-1 advanced by one more zero byte.
template <class Word>
constexpr SliceTables<Word> MakeSliceTables(const std::array<Word, 256>& bytewise) {
    SliceTables<Word> tables{};
    tables[0] = bytewise;
    for (size_t k = 1; k < kSlices; ++k) {
        for (size_t i = 0; i < 256; ++i) {
            const Word previous = tables[k - 1][i];
            tables[k][i] = static_cast<Word>((previous >> 8) ^ bytewise[previous & 0xFF]);
        }
    }
    return tables;
}

constexpr SliceTables<uint16_t> kCrc16Slices = MakeSliceTables(kCrc16Table);
constexpr SliceTables<uint32_t> kCrc32Slices = MakeSliceTables(kCrc32Table);

// One zero byte after byte 1 moves its entry from table 0 to table 1, as a byte-wise step would.
static_assert(kCrc32Slices[1][1] == ((kCrc32Table[1] >> 8) ^ kCrc32Table[kCrc32Table[1] & 0xFF]));

uint64_t Load64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint32_t Load32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The lookups of `count` bytes held in `bytes` (first byte lowest) that are followed by
// `after` more bytes of the same step.
template <size_t Count, size_t After, class Word>
Word LookUp(const SliceTables<Word>& tables, uint64_t bytes) {
    Word sum = 0;
    for (size_t j = 0; j < Count; ++j) {
        sum ^= tables[Count - 1 - j + After][(bytes >> (8 * j)) & 0xFF];
    }
    return sum;
}

template <class Word>
Word Slicing(const SliceTables<Word>& tables, Word reg, const uint8_t* data, size_t length) {
    // The register enters a step through its first bytes and is wholly shifted out by it, as
    // every step is at least as wide as the register.
    static_assert(sizeof(Word) <= 4);
    while (length >= 16) {
        const uint64_t first = Load64(data) ^ reg;
        const uint64_t second = Load64(data + 8);
        reg = LookUp<8, 8>(tables, first) ^ LookUp<8, 0>(tables, second);
        data += 16;
        length -= 16;
    }
    if (length >= 8) {
        reg = LookUp<8, 0>(tables, Load64(data) ^ reg);
        data += 8;
        length -= 8;
    }
    if (length >= 4) {
        reg = LookUp<4, 0>(tables, Load32(data) ^ reg);
        data += 4;
        length -= 4;
    }
    for (; length > 0; ++data, --length) {
        reg = static_cast<Word>((reg >> 8) ^ tables[0][(reg ^ *data) & 0xFF]);
    }
    return reg;
}

}  // namespace

uint16_t Crc16Slicing(uint16_t reg, const uint8_t* data, size_t length) {
    return Slicing(kCrc16Slices, reg, data, length);
}

uint32_t Crc32Slicing(uint32_t reg, const uint8_t* data, size_t length) {
    return Slicing(kCrc32Slices, reg, data, length);
}

}  // namespace sumworks::kernels
