// Sixteen 32-bit lanes in one AVX-512 register: the operations the multi-buffer MD5, SHA-1 and
// SHA-256 rounds (multi_lanes.h) are written in, one message per lane. Rotates are one
// instruction and every three-input round function one VPTERNLOGD.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace sumworks::kernels {
namespace {

// The all-lanes forms of the shuffles, shifts and rotates, through their zero-masking intrinsics
// with every lane selected: the same instructions, without the undefined source register that g++
// 12 warns about inside the plain intrinsics.
constexpr __mmask16 kAll = 0xFFFF;
[[gnu::always_inline]] inline __m512i UnpackLo32(__m512i a, __m512i b) {
    return _mm512_maskz_unpacklo_epi32(kAll, a, b);
}
[[gnu::always_inline]] inline __m512i UnpackHi32(__m512i a, __m512i b) {
    return _mm512_maskz_unpackhi_epi32(kAll, a, b);
}
[[gnu::always_inline]] inline __m512i UnpackLo64(__m512i a, __m512i b) {
    return _mm512_maskz_unpacklo_epi64(0xFF, a, b);
}
[[gnu::always_inline]] inline __m512i UnpackHi64(__m512i a, __m512i b) {
    return _mm512_maskz_unpackhi_epi64(0xFF, a, b);
}
template <int Imm>
[[gnu::always_inline]] inline __m512i ShuffleQuarters(__m512i a, __m512i b) {
    return _mm512_maskz_shuffle_i32x4(kAll, a, b, Imm);
}

struct Avx512Lanes {
    using Reg = __m512i;
    using Mask = __mmask16;  // the lanes that take the block
    static constexpr size_t kLanes = 16;

    [[gnu::always_inline]] static Reg Set1(uint32_t x) {
        return _mm512_set1_epi32(static_cast<int>(x));
    }
    [[gnu::always_inline]] static Reg Add(Reg a, Reg b) { return _mm512_add_epi32(a, b); }
    [[gnu::always_inline]] static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
    // Truth tables over x = 0xF0, y = 0xCC, z = 0xAA.
    [[gnu::always_inline]] static Reg Xor3(Reg x, Reg y, Reg z) {
        return _mm512_ternarylogic_epi32(x, y, z, 0x96);
    }
    [[gnu::always_inline]] static Reg Select(Reg x, Reg y, Reg z) {
        return _mm512_ternarylogic_epi32(x, y, z, 0xCA);
    }
    [[gnu::always_inline]] static Reg Majority(Reg x, Reg y, Reg z) {
        return _mm512_ternarylogic_epi32(x, y, z, 0xE8);
    }
    [[gnu::always_inline]] static Reg OrNotXor(Reg x, Reg y, Reg z) {
        return _mm512_ternarylogic_epi32(x, y, z, 0x39);
    }
    template <int N>
    [[gnu::always_inline]] static Reg Shr(Reg a) {
        return _mm512_maskz_srli_epi32(kAll, a, N);
    }
    template <int N>
    [[gnu::always_inline]] static Reg Rotl(Reg a) {
        return _mm512_maskz_rol_epi32(kAll, a, N);
    }
    template <int N>
    [[gnu::always_inline]] static Reg Rotr(Reg a) {
        return _mm512_maskz_ror_epi32(kAll, a, N);
    }
    [[gnu::always_inline]] static Reg ByteSwap(Reg a) {
        const __m512i swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
        return _mm512_shuffle_epi8(a, swap);
    }

    [[gnu::always_inline]] static Mask MaskOf(uint32_t bits) { return static_cast<Mask>(bits); }
    [[gnu::always_inline]] static Reg MaskedAdd(Reg a, Reg b, Mask mask) {
        return _mm512_mask_add_epi32(a, mask, a, b);
    }

    [[gnu::always_inline]] static Reg Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    [[gnu::always_inline]] static void Store(uint32_t* p, Reg a) { _mm512_storeu_si512(p, a); }

    // The sixteen little-endian words of one 64-byte block per lane, turned so that words[j]
    // holds word j of every lane: a 16x16 transpose of 32-bit elements.
    [[gnu::always_inline]] static void LoadWords(const uint8_t* const block[kLanes],
                                                 Reg words[16]) {
        Reg r[16];
        for (int l = 0; l < 16; ++l) {
            r[l] = _mm512_loadu_si512(block[l]);
        }
        // Within each 128-bit quarter q: t[2p] holds words 4q, 4q+1 of lanes 2p, 2p+1
        // interleaved, t[2p+1] words 4q+2, 4q+3.
        Reg t[16];
        for (int p = 0; p < 8; ++p) {
            t[2 * p] = UnpackLo32(r[2 * p], r[2 * p + 1]);
            t[2 * p + 1] = UnpackHi32(r[2 * p], r[2 * p + 1]);
        }
        // u[4g + j], quarter q: word 4q + j of lanes 4g .. 4g+3.
        Reg u[16];
        for (int g = 0; g < 4; ++g) {
            u[4 * g + 0] = UnpackLo64(t[4 * g], t[4 * g + 2]);
            u[4 * g + 1] = UnpackHi64(t[4 * g], t[4 * g + 2]);
            u[4 * g + 2] = UnpackLo64(t[4 * g + 1], t[4 * g + 3]);
            u[4 * g + 3] = UnpackHi64(t[4 * g + 1], t[4 * g + 3]);
        }
        // Word 4q + j of all lanes: quarter q of u[j], u[4 + j], u[8 + j], u[12 + j].
        for (int j = 0; j < 4; ++j) {
            const Reg lo01 = ShuffleQuarters<0x44>(u[j], u[4 + j]);
            const Reg hi01 = ShuffleQuarters<0xEE>(u[j], u[4 + j]);
            const Reg lo23 = ShuffleQuarters<0x44>(u[8 + j], u[12 + j]);
            const Reg hi23 = ShuffleQuarters<0xEE>(u[8 + j], u[12 + j]);
            words[j] = ShuffleQuarters<0x88>(lo01, lo23);
            words[4 + j] = ShuffleQuarters<0xDD>(lo01, lo23);
            words[8 + j] = ShuffleQuarters<0x88>(hi01, hi23);
            words[12 + j] = ShuffleQuarters<0xDD>(hi01, hi23);
        }
    }
};

}  // namespace
}  // namespace sumworks::kernels
