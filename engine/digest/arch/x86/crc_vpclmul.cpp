// CRC16 and CRC32 by carry-less multiply folding on 64-byte registers (AVX-512 + VPCLMULQDQ).
//
// The folding of crc_pclmul.cpp, four times as wide: one VPCLMULQDQ multiplies the four 16-byte
// lanes of a 64-byte register at once, and a three-way XOR (VPTERNLOGQ) adds the two products
// to the next data. Four such accumulators advance 256 bytes per step in independent chains.
// At the end they fold into one register, its four lanes into one 16-byte accumulator, and
// from there on the 16-byte code finishes: remaining chunks, reduction, slicing for the tail.
// Inputs shorter than one 256-byte block take the 16-byte path whole. Method and constants are
// described in crc_fold_constants.h.
#include "crc_fold128.h"

namespace sumworks::kernels {
namespace {

using namespace crcfold;

constexpr size_t kFold512Block = 256;

// Intrinsics that leave parts of their result "undefined" draw false uninitialised-value
// warnings from g++ 12; the forms here set every lane.
__m512i Pair512(const FoldPair& pair) {
    return _mm512_set4_epi64(static_cast<long long>(pair.high), static_cast<long long>(pair.low),
                             static_cast<long long>(pair.high), static_cast<long long>(pair.low));
}

template <int Index>
__m128i Lane(__m512i z) {
    return _mm512_maskz_extracti32x4_epi32(0xF, z, Index);
}

__m512i Load512(const uint8_t* p) {
    return _mm512_loadu_si512(p);
}

// Each lane's X * x^d + next.
__m512i Fold512(__m512i x, __m512i pairs, __m512i next) {
    const __m512i low = _mm512_clmulepi64_epi128(x, pairs, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(x, pairs, 0x11);
    return _mm512_ternarylogic_epi64(low, high, next, 0x96);  // low ^ high ^ next
}

// One 16-byte accumulator for the 64 bytes of `z`: lanes 0, 1 and 2 moved along by the 48, 32
// and 16 bytes that follow them, then all four summed.
__m128i CombineLanes(__m512i z, const FoldConstants& k) {
    const __m512i pairs =
        _mm512_set_epi64(0, 0,  // lane 3 stays where it is
                         static_cast<long long>(k.by128.high), static_cast<long long>(k.by128.low),
                         static_cast<long long>(k.by256.high), static_cast<long long>(k.by256.low),
                         static_cast<long long>(k.by384.high), static_cast<long long>(k.by384.low));
    const __m512i moved = Fold512(z, pairs, _mm512_maskz_mov_epi64(0xC0, z));
    const __m128i sum =
        _mm_ternarylogic_epi64(Lane<0>(moved), Lane<1>(moved), Lane<2>(moved), 0x96);
    return _mm_xor_si128(sum, Lane<3>(moved));
}

template <class Word>
Word Crc512(Word reg, const uint8_t* data, size_t length) {
    if (length < kFold512Block) {
        return Crc128(reg, data, length);
    }
    const FoldConstants& k = Width<Word>::kFold;
    const __m512i entry = _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg)));
    __m512i z0 = _mm512_xor_si512(Load512(data), entry);
    __m512i z1 = Load512(data + 64);
    __m512i z2 = Load512(data + 128);
    __m512i z3 = Load512(data + 192);
    data += 256;
    length -= 256;
    const __m512i by2048 = Pair512(k.by2048);
    while (length >= 256) {
        z0 = Fold512(z0, by2048, Load512(data));
        z1 = Fold512(z1, by2048, Load512(data + 64));
        z2 = Fold512(z2, by2048, Load512(data + 128));
        z3 = Fold512(z3, by2048, Load512(data + 192));
        data += 256;
        length -= 256;
    }
    const __m512i by512 = Pair512(k.by512);
    __m512i z = Fold512(z0, by512, z1);
    z = Fold512(z, by512, z2);
    z = Fold512(z, by512, z3);
    while (length >= 64) {
        z = Fold512(z, by512, Load512(data));
        data += 64;
        length -= 64;
    }
    reg = static_cast<Word>(FinishChunks128(CombineLanes(z, k), data, length, k));
    return Width<Word>::Slicing(reg, data, length);
}

}  // namespace

uint16_t Crc16Vpclmul(uint16_t reg, const uint8_t* data, size_t length) {
    return Crc512(reg, data, length);
}

uint32_t Crc32Vpclmul(uint32_t reg, const uint8_t* data, size_t length) {
    return Crc512(reg, data, length);
}

}  // namespace sumworks::kernels
