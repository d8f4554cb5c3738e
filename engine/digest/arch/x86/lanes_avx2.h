// Eight 32-bit lanes in one AVX2 register: the operations the multi-buffer MD5, SHA-1 and
// SHA-256 rounds (multi_lanes.h) are written in, one message per lane.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace sumworks::kernels {
namespace {

struct Avx2Lanes {
    using Reg = __m256i;
    using Mask = __m256i;  // all ones in the lanes that take the block
    static constexpr size_t kLanes = 8;

    [[gnu::always_inline]] static Reg Set1(uint32_t x) {
        return _mm256_set1_epi32(static_cast<int>(x));
    }
    [[gnu::always_inline]] static Reg Add(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
    [[gnu::always_inline]] static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    [[gnu::always_inline]] static Reg Xor3(Reg a, Reg b, Reg c) { return Xor(Xor(a, b), c); }
    // x ? y : z, bit by bit.
    [[gnu::always_inline]] static Reg Select(Reg x, Reg y, Reg z) {
        return Xor(_mm256_and_si256(Xor(y, z), x), z);
    }
    [[gnu::always_inline]] static Reg Majority(Reg x, Reg y, Reg z) {
        return _mm256_or_si256(_mm256_and_si256(x, y), _mm256_and_si256(z, _mm256_or_si256(x, y)));
    }
    // y ^ (x | ~z), MD5's fourth round function.
    [[gnu::always_inline]] static Reg OrNotXor(Reg x, Reg y, Reg z) {
        return Xor(y, _mm256_or_si256(x, Xor(z, _mm256_set1_epi32(-1))));
    }
    template <int N>
    [[gnu::always_inline]] static Reg Shr(Reg a) {
        return _mm256_srli_epi32(a, N);
    }
    template <int N>
    [[gnu::always_inline]] static Reg Rotl(Reg a) {
        return _mm256_or_si256(_mm256_slli_epi32(a, N), _mm256_srli_epi32(a, 32 - N));
    }
    template <int N>
    [[gnu::always_inline]] static Reg Rotr(Reg a) {
        return Rotl<32 - N>(a);
    }
    [[gnu::always_inline]] static Reg ByteSwap(Reg a) {
        const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                              3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
        return _mm256_shuffle_epi8(a, swap);
    }

    // Lane l set where bit l of `bits` is.
    [[gnu::always_inline]] static Mask MaskOf(uint32_t bits) {
        const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane);
        return _mm256_cmpeq_epi32(set, lane);
    }
    // a + b in the masked lanes, a elsewhere.
    [[gnu::always_inline]] static Reg MaskedAdd(Reg a, Reg b, Mask mask) {
        return _mm256_add_epi32(a, _mm256_and_si256(b, mask));
    }

    [[gnu::always_inline]] static Reg Load(const uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
    }
    [[gnu::always_inline]] static void Store(uint32_t* p, Reg a) {
        _mm256_storeu_si256(reinterpret_cast<Reg*>(p), a);
    }

    // The sixteen little-endian words of one 64-byte block per lane, turned so that words[j]
    // holds word j of every lane: two 8x8 transposes of 32-bit elements.
    [[gnu::always_inline]] static void LoadWords(const uint8_t* const block[kLanes],
                                                 Reg words[16]) {
        for (int half = 0; half < 2; ++half) {
            Reg r[8];
            for (int l = 0; l < 8; ++l) {
                r[l] = _mm256_loadu_si256(reinterpret_cast<const Reg*>(block[l] + 32 * half));
            }
            Reg t[8];
            for (int p = 0; p < 4; ++p) {
                t[2 * p] = _mm256_unpacklo_epi32(r[2 * p], r[2 * p + 1]);
                t[2 * p + 1] = _mm256_unpackhi_epi32(r[2 * p], r[2 * p + 1]);
            }
            // u[4g + j]: word j (and j + 4 in the upper half) of lanes 4g .. 4g+3.
            Reg u[8];
            for (int g = 0; g < 2; ++g) {
                u[4 * g + 0] = _mm256_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
                u[4 * g + 1] = _mm256_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
                u[4 * g + 2] = _mm256_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
                u[4 * g + 3] = _mm256_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
            }
            Reg* out = words + 8 * half;
            for (int j = 0; j < 4; ++j) {
                out[j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x20);
                out[j + 4] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x31);
            }
        }
    }
};

}  // namespace
}  // namespace sumworks::kernels
