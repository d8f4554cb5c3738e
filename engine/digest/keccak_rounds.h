// Keccak-f[1600] and the absorbing of whole blocks, as every scalar Keccak kernel writes it.
//
// The 25 lanes live in locals for the whole run of blocks, so the compiler keeps them in
// registers as far as it can; a round is one straight pass of theta, rho and pi into 25
// temporaries and chi back into the lanes. Lane (x, y) is state[x + 5 * y]; the names below
// are a<x><y>.
//
// Everything here has internal linkage on purpose: each kernel file is compiled with its own
// instruction-set flags (the BMI variants turn ~b & c into ANDN and the rotates into RORX),
// and an inline function with external linkage could be merged across files by the linker.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "byte_order.h"

namespace sumworks::kernels {
namespace {

constexpr uint64_t kKeccakRoundConstants[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000,
    0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A,
    0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

[[gnu::always_inline]] inline uint64_t KeccakLane(const uint8_t* p) {
    return LoadWord<uint64_t, std::endian::little>(p);
}

// XORs each of `count` blocks of RateLanes lanes into the state and permutes after each.
template <size_t RateLanes>
[[gnu::always_inline]] inline void KeccakAbsorbBlocks(uint64_t state[25], const uint8_t* blocks,
                                                      size_t count) {
    static_assert(RateLanes >= 1 && RateLanes <= 25);
    uint64_t a00 = state[0];
    uint64_t a10 = state[1];
    uint64_t a20 = state[2];
    uint64_t a30 = state[3];
    uint64_t a40 = state[4];
    uint64_t a01 = state[5];
    uint64_t a11 = state[6];
    uint64_t a21 = state[7];
    uint64_t a31 = state[8];
    uint64_t a41 = state[9];
    uint64_t a02 = state[10];
    uint64_t a12 = state[11];
    uint64_t a22 = state[12];
    uint64_t a32 = state[13];
    uint64_t a42 = state[14];
    uint64_t a03 = state[15];
    uint64_t a13 = state[16];
    uint64_t a23 = state[17];
    uint64_t a33 = state[18];
    uint64_t a43 = state[19];
    uint64_t a04 = state[20];
    uint64_t a14 = state[21];
    uint64_t a24 = state[22];
    uint64_t a34 = state[23];
    uint64_t a44 = state[24];
    for (; count != 0; --count, blocks += 8 * RateLanes) {
        a00 ^= KeccakLane(blocks);
        if constexpr (RateLanes > 1) {
            a10 ^= KeccakLane(blocks + 8);
        }
        if constexpr (RateLanes > 2) {
            a20 ^= KeccakLane(blocks + 16);
        }
        if constexpr (RateLanes > 3) {
            a30 ^= KeccakLane(blocks + 24);
        }
        if constexpr (RateLanes > 4) {
            a40 ^= KeccakLane(blocks + 32);
        }
        if constexpr (RateLanes > 5) {
            a01 ^= KeccakLane(blocks + 40);
        }
        if constexpr (RateLanes > 6) {
            a11 ^= KeccakLane(blocks + 48);
        }
        if constexpr (RateLanes > 7) {
            a21 ^= KeccakLane(blocks + 56);
        }
        if constexpr (RateLanes > 8) {
            a31 ^= KeccakLane(blocks + 64);
        }
        if constexpr (RateLanes > 9) {
            a41 ^= KeccakLane(blocks + 72);
        }
        if constexpr (RateLanes > 10) {
            a02 ^= KeccakLane(blocks + 80);
        }
        if constexpr (RateLanes > 11) {
            a12 ^= KeccakLane(blocks + 88);
        }
        if constexpr (RateLanes > 12) {
            a22 ^= KeccakLane(blocks + 96);
        }
        if constexpr (RateLanes > 13) {
            a32 ^= KeccakLane(blocks + 104);
        }
        if constexpr (RateLanes > 14) {
            a42 ^= KeccakLane(blocks + 112);
        }
        if constexpr (RateLanes > 15) {
            a03 ^= KeccakLane(blocks + 120);
        }
        if constexpr (RateLanes > 16) {
            a13 ^= KeccakLane(blocks + 128);
        }
        if constexpr (RateLanes > 17) {
            a23 ^= KeccakLane(blocks + 136);
        }
        if constexpr (RateLanes > 18) {
            a33 ^= KeccakLane(blocks + 144);
        }
        if constexpr (RateLanes > 19) {
            a43 ^= KeccakLane(blocks + 152);
        }
        if constexpr (RateLanes > 20) {
            a04 ^= KeccakLane(blocks + 160);
        }
        if constexpr (RateLanes > 21) {
            a14 ^= KeccakLane(blocks + 168);
        }
        if constexpr (RateLanes > 22) {
            a24 ^= KeccakLane(blocks + 176);
        }
        if constexpr (RateLanes > 23) {
            a34 ^= KeccakLane(blocks + 184);
        }
        if constexpr (RateLanes > 24) {
            a44 ^= KeccakLane(blocks + 192);
        }
        for (uint64_t roundConstant : kKeccakRoundConstants) {
            const uint64_t c0 = a00 ^ a01 ^ a02 ^ a03 ^ a04;
            const uint64_t c1 = a10 ^ a11 ^ a12 ^ a13 ^ a14;
            const uint64_t c2 = a20 ^ a21 ^ a22 ^ a23 ^ a24;
            const uint64_t c3 = a30 ^ a31 ^ a32 ^ a33 ^ a34;
            const uint64_t c4 = a40 ^ a41 ^ a42 ^ a43 ^ a44;
            const uint64_t d0 = c4 ^ std::rotl(c1, 1);
            const uint64_t d1 = c0 ^ std::rotl(c2, 1);
            const uint64_t d2 = c1 ^ std::rotl(c3, 1);
            const uint64_t d3 = c2 ^ std::rotl(c4, 1);
            const uint64_t d4 = c3 ^ std::rotl(c0, 1);
            const uint64_t b00 = a00 ^ d0;
            const uint64_t b10 = std::rotl(a11 ^ d1, 44);
            const uint64_t b20 = std::rotl(a22 ^ d2, 43);
            const uint64_t b30 = std::rotl(a33 ^ d3, 21);
            const uint64_t b40 = std::rotl(a44 ^ d4, 14);
            const uint64_t b01 = std::rotl(a30 ^ d3, 28);
            const uint64_t b11 = std::rotl(a41 ^ d4, 20);
            const uint64_t b21 = std::rotl(a02 ^ d0, 3);
            const uint64_t b31 = std::rotl(a13 ^ d1, 45);
            const uint64_t b41 = std::rotl(a24 ^ d2, 61);
            const uint64_t b02 = std::rotl(a10 ^ d1, 1);
            const uint64_t b12 = std::rotl(a21 ^ d2, 6);
            const uint64_t b22 = std::rotl(a32 ^ d3, 25);
            const uint64_t b32 = std::rotl(a43 ^ d4, 8);
            const uint64_t b42 = std::rotl(a04 ^ d0, 18);
            const uint64_t b03 = std::rotl(a40 ^ d4, 27);
            const uint64_t b13 = std::rotl(a01 ^ d0, 36);
            const uint64_t b23 = std::rotl(a12 ^ d1, 10);
            const uint64_t b33 = std::rotl(a23 ^ d2, 15);
            const uint64_t b43 = std::rotl(a34 ^ d3, 56);
            const uint64_t b04 = std::rotl(a20 ^ d2, 62);
            const uint64_t b14 = std::rotl(a31 ^ d3, 55);
            const uint64_t b24 = std::rotl(a42 ^ d4, 39);
            const uint64_t b34 = std::rotl(a03 ^ d0, 41);
            const uint64_t b44 = std::rotl(a14 ^ d1, 2);
            a00 = b00 ^ (~b10 & b20);
            a10 = b10 ^ (~b20 & b30);
            a20 = b20 ^ (~b30 & b40);
            a30 = b30 ^ (~b40 & b00);
            a40 = b40 ^ (~b00 & b10);
            a01 = b01 ^ (~b11 & b21);
            a11 = b11 ^ (~b21 & b31);
            a21 = b21 ^ (~b31 & b41);
            a31 = b31 ^ (~b41 & b01);
            a41 = b41 ^ (~b01 & b11);
            a02 = b02 ^ (~b12 & b22);
            a12 = b12 ^ (~b22 & b32);
            a22 = b22 ^ (~b32 & b42);
            a32 = b32 ^ (~b42 & b02);
            a42 = b42 ^ (~b02 & b12);
            a03 = b03 ^ (~b13 & b23);
            a13 = b13 ^ (~b23 & b33);
            a23 = b23 ^ (~b33 & b43);
            a33 = b33 ^ (~b43 & b03);
            a43 = b43 ^ (~b03 & b13);
            a04 = b04 ^ (~b14 & b24);
            a14 = b14 ^ (~b24 & b34);
            a24 = b24 ^ (~b34 & b44);
            a34 = b34 ^ (~b44 & b04);
            a44 = b44 ^ (~b04 & b14);
            a00 ^= roundConstant;
        }
    }
    state[0] = a00;
    state[1] = a10;
    state[2] = a20;
    state[3] = a30;
    state[4] = a40;
    state[5] = a01;
    state[6] = a11;
    state[7] = a21;
    state[8] = a31;
    state[9] = a41;
    state[10] = a02;
    state[11] = a12;
    state[12] = a22;
    state[13] = a32;
    state[14] = a42;
    state[15] = a03;
    state[16] = a13;
    state[17] = a23;
    state[18] = a33;
    state[19] = a43;
    state[20] = a04;
    state[21] = a14;
    state[22] = a24;
    state[23] = a34;
    state[24] = a44;
}

// Any rate the SHA-3 family uses gets its own unrolled absorb; the lane count is the rate / 8.
[[gnu::always_inline]] inline void KeccakAbsorbAnyRate(uint64_t state[25], const uint8_t* blocks,
                                                       size_t count, size_t rate) {
    switch (rate) {
        case 72:
            return KeccakAbsorbBlocks<9>(state, blocks, count);
        case 104:
            return KeccakAbsorbBlocks<13>(state, blocks, count);
        case 136:
            return KeccakAbsorbBlocks<17>(state, blocks, count);
        case 144:
            return KeccakAbsorbBlocks<18>(state, blocks, count);
        case 168:
            return KeccakAbsorbBlocks<21>(state, blocks, count);
        default:
            // Other rates block by block: XOR the lanes in, then permute with nothing more.
            for (; count != 0; --count, blocks += rate) {
                for (size_t i = 0; i < rate / 8; ++i) {
                    state[i] ^= KeccakLane(blocks + 8 * i);
                }
                static constexpr uint8_t kNoLane[8] = {};
                KeccakAbsorbBlocks<1>(state, kNoLane, 1);
            }
    }
}

}  // namespace
}  // namespace sumworks::kernels
