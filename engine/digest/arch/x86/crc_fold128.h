// CRC folding over 16-byte registers with PCLMULQDQ, for both CRC widths (see
// crc_fold_constants.h for the method and its constants).
//
// Included by each folding kernel's source file, which is compiled with its own instruction-set
// flags. Everything here has internal linkage, so each of those files keeps its own copy: the
// linker can never substitute one compiled for wider registers into a file meant for fewer.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "crc_fold_constants.h"
#include "digest/kernels.h"

namespace sumworks::kernels::crcfold {
namespace {

// One 16-byte chunk for each of the four accumulators; shorter inputs go to the slicing code.
constexpr size_t kFold128Block = 64;

__m128i Pair(const FoldPair& pair) {
    return _mm_set_epi64x(static_cast<long long>(pair.high), static_cast<long long>(pair.low));
}

__m128i Load128(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// X * x^d + next: the low quadword times the pair's low multiplier, the high times the high.
__m128i Fold128(__m128i x, __m128i pair, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, pair, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, pair, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The 32-bit register X * x^32 mod P of the message that accumulator X stands for.
uint32_t Reduce128(__m128i x, const FoldConstants& k) {
    // X * x^32 as a value below x^96 (its 32 highest coefficients, the low 32 bits, are zero) ...
    const __m128i t = Fold128(x, Pair(k.by32), _mm_setzero_si128());
    // ... then its part above x^64 folded into the lower 64 bits: S, in the high quadword.
    const __m128i by0 = _mm_cvtsi64_si128(static_cast<long long>(k.by0));
    const __m128i s = _mm_srli_si128(_mm_xor_si128(_mm_clmulepi64_si128(t, by0, 0x00), t), 8);
    // Barrett: q = floor(S1 * mu / x^32) from S's top 32 coefficients (the low 32 bits), then
    // S mod P = S + q * P, whose remaining coefficients are the upper 32 bits.
    const __m128i barrett = Pair({k.barrettMu, k.barrettP});
    const __m128i low32 = _mm_cvtsi32_si128(-1);
    const __m128i q =
        _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(s, low32), barrett, 0x00), low32);
    const __m128i r = _mm_xor_si128(_mm_clmulepi64_si128(q, barrett, 0x10), s);
    return static_cast<uint32_t>(_mm_extract_epi32(r, 1));
}

// Folds the remaining whole 16-byte chunks into accumulator `x` and reduces it to the register;
// `data` and `length` are left on the tail of fewer than 16 bytes.
uint32_t FinishChunks128(__m128i x, const uint8_t*& data, size_t& length, const FoldConstants& k) {
    const __m128i by128 = Pair(k.by128);
    while (length >= 16) {
        x = Fold128(x, by128, Load128(data));
        data += 16;
        length -= 16;
    }
    return Reduce128(x, k);
}

// Folds the whole 16-byte chunks of a message of at least kFold128Block bytes into `reg`, a
// 32-bit reflected register in the framing of `k`; `data` and `length` are left on the tail.
uint32_t FoldChunks128(uint32_t reg, const uint8_t*& data, size_t& length, const FoldConstants& k) {
    __m128i x0 = _mm_xor_si128(Load128(data), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x1 = Load128(data + 16);
    __m128i x2 = Load128(data + 32);
    __m128i x3 = Load128(data + 48);
    data += 64;
    length -= 64;
    // Four independent chains hide the multiplier's latency.
    const __m128i by512 = Pair(k.by512);
    while (length >= 64) {
        x0 = Fold128(x0, by512, Load128(data));
        x1 = Fold128(x1, by512, Load128(data + 16));
        x2 = Fold128(x2, by512, Load128(data + 32));
        x3 = Fold128(x3, by512, Load128(data + 48));
        data += 64;
        length -= 64;
    }
    const __m128i by128 = Pair(k.by128);
    __m128i x = Fold128(x0, by128, x1);
    x = Fold128(x, by128, x2);
    x = Fold128(x, by128, x3);
    return FinishChunks128(x, data, length, k);
}

// What differs between the two widths: the constants and the slicing kernel for short inputs.
template <class Word>
struct Width;

template <>
struct Width<uint16_t> {
    static constexpr const FoldConstants& kFold = kCrc16Fold;
    static uint16_t Slicing(uint16_t reg, const uint8_t* data, size_t length) {
        return Crc16Slicing(reg, data, length);
    }
};

template <>
struct Width<uint32_t> {
    static constexpr const FoldConstants& kFold = kCrc32Fold;
    static uint32_t Slicing(uint32_t reg, const uint8_t* data, size_t length) {
        return Crc32Slicing(reg, data, length);
    }
};

// The whole CRC over 16-byte registers: short inputs and the last partial chunk by slicing.
// A 16-bit register is the low half of its 32-bit framing.
template <class Word>
Word Crc128(Word reg, const uint8_t* data, size_t length) {
    if (length < kFold128Block) {
        return Width<Word>::Slicing(reg, data, length);
    }
    reg = static_cast<Word>(FoldChunks128(reg, data, length, Width<Word>::kFold));
    return Width<Word>::Slicing(reg, data, length);
}

}  // namespace
}  // namespace sumworks::kernels::crcfold
