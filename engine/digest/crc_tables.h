// The two 256-entry CRC tables, computed by the compiler and built into the library.
#pragma once

#include <array>
#include <cstdint>

namespace sumworks::kernels {

// Entry i: i shifted right eight times, XOR-ed with the reversed polynomial whenever a 1 bit
// falls out.
template <class Word>
constexpr std::array<Word, 256> MakeReflectedTable(Word reversedPolynomial) {
    std::array<Word, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        Word value = static_cast<Word>(i);
        for (int bit = 0; bit < 8; ++bit) {
            value = static_cast<Word>((value & 1) ? (value >> 1) ^ reversedPolynomial : value >> 1);
        }
        table[i] = value;
    }
    return table;
}

inline constexpr std::array<uint16_t, 256> kCrc16Table = MakeReflectedTable<uint16_t>(0x8408);
inline constexpr std::array<uint32_t, 256> kCrc32Table = MakeReflectedTable<uint32_t>(0xEDB88320);

static_assert(kCrc16Table[1] == 0x1189 && kCrc16Table[3] == 0x329B && kCrc16Table[128] == 0x8408);
static_assert(kCrc32Table[1] == 0x77073096 && kCrc32Table[3] == 0x990951BA);

}  // namespace sumworks::kernels
