// Loads and stores of words in a fixed byte order, whatever the CPU's own.
//
// Kernel files are compiled with different instruction-set flags, and an out-of-line copy of
// an inline function may be merged across them by the linker; these are always inlined, so
// no call can reach a copy built for another CPU.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace sumworks {

template <class Word>
[[gnu::always_inline]] inline Word ReverseBytes(Word word) {
    if constexpr (sizeof word == 8) {
        return __builtin_bswap64(word);
    } else {
        return __builtin_bswap32(word);
    }
}

template <class Word, std::endian Order>
[[gnu::always_inline]] inline Word LoadWord(const uint8_t* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native != Order) {
        word = ReverseBytes(word);
    }
    return word;
}

template <class Word, std::endian Order>
[[gnu::always_inline]] inline void StoreWord(Word word, uint8_t* p) {
    if constexpr (std::endian::native != Order) {
        word = ReverseBytes(word);
    }
    std::memcpy(p, &word, sizeof word);
}

[[gnu::always_inline]] inline uint32_t LoadBigEndian32(const uint8_t* p) {
    return LoadWord<uint32_t, std::endian::big>(p);
}
[[gnu::always_inline]] inline uint64_t LoadBigEndian64(const uint8_t* p) {
    return LoadWord<uint64_t, std::endian::big>(p);
}
[[gnu::always_inline]] inline uint32_t LoadLittleEndian32(const uint8_t* p) {
    return LoadWord<uint32_t, std::endian::little>(p);
}
[[gnu::always_inline]] inline void StoreBigEndian64(uint64_t value, uint8_t* p) {
    StoreWord<uint64_t, std::endian::big>(value, p);
}
[[gnu::always_inline]] inline void StoreLittleEndian32(uint32_t value, uint8_t* p) {
    StoreWord<uint32_t, std::endian::little>(value, p);
}

}  // namespace sumworks
