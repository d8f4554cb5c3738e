// CRC16 and CRC32 by carry-less multiply folding on 32-byte registers (AVX2 + VPCLMULQDQ), for
// CPUs that have the VEX.256 form of VPCLMULQDQ but no AVX-512.
//
// The folding of crc_pclmul.cpp, twice as wide: one VPCLMULQDQ multiplies both 16-byte lanes
// of a 32-byte register. Eight accumulators advance 256 bytes per step in independent chains,
// enough to keep two multipliers a cycle busy across their latency. At the end they fold into
// one register, its two lanes into one 16-byte accumulator, and from there the 16-byte code
// finishes: remaining chunks, reduction, slicing for the tail. Inputs shorter than one 256-byte
// block take the 16-byte path whole. Method and constants are described in
// crc_fold_constants.h.
#include "crc_fold128.h"

namespace sumworks::kernels {
namespace {

using namespace crcfold;

constexpr int kAccumulators = 8;
constexpr size_t kFold256Block = 32 * kAccumulators;

__m256i Pair256(const FoldPair& pair) {
    return _mm256_set_epi64x(static_cast<long long>(pair.high), static_cast<long long>(pair.low),
                             static_cast<long long>(pair.high), static_cast<long long>(pair.low));
}

__m256i Load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Each lane's X * x^d + next.
__m256i Fold256(__m256i x, __m256i pairs, __m256i next) {
    const __m256i low = _mm256_clmulepi64_epi128(x, pairs, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(x, pairs, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

// One 16-byte accumulator for the 32 bytes of `y`: the low lane moved along by the 16 bytes
// of the high lane, which is added in.
__m128i CombineLanes(__m256i y, const FoldConstants& k) {
    return Fold128(_mm256_castsi256_si128(y), Pair(k.by128), _mm256_extracti128_si256(y, 1));
}

template <class Word>
Word Crc256(Word reg, const uint8_t* data, size_t length) {
    if (length < kFold256Block) {
        return Crc128(reg, data, length);
    }
    const FoldConstants& k = Width<Word>::kFold;
    __m256i y[kAccumulators];
    for (int i = 0; i < kAccumulators; ++i) {
        y[i] = Load256(data + 32 * i);
    }
    // The register enters in the message's first bytes: the low lane of the first accumulator.
    y[0] = _mm256_xor_si256(y[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(reg))));
    data += kFold256Block;
    length -= kFold256Block;
    const __m256i by2048 = Pair256(k.by2048);
    while (length >= kFold256Block) {
        for (int i = 0; i < kAccumulators; ++i) {
            y[i] = Fold256(y[i], by2048, Load256(data + 32 * i));
        }
        data += kFold256Block;
        length -= kFold256Block;
    }
    const __m256i by256 = Pair256(k.by256);
    __m256i sum = y[0];
    for (int i = 1; i < kAccumulators; ++i) {
        sum = Fold256(sum, by256, y[i]);
    }
    while (length >= 32) {
        sum = Fold256(sum, by256, Load256(data));
        data += 32;
        length -= 32;
    }
    reg = static_cast<Word>(FinishChunks128(CombineLanes(sum, k), data, length, k));
    return Width<Word>::Slicing(reg, data, length);
}

}  // namespace

uint16_t Crc16Vpclmul256(uint16_t reg, const uint8_t* data, size_t length) {
    return Crc256(reg, data, length);
}

uint32_t Crc32Vpclmul256(uint32_t reg, const uint8_t* data, size_t length) {
    return Crc256(reg, data, length);
}

}  // namespace sumworks::kernels
