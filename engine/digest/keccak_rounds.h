// Keccak-f[1600] and the absorbing of whole blocks, as every scalar Keccak kernel writes it.
//
// The 25 lanes live in locals for the whole run of blocks, so the compiler keeps them in
// registers as far as it can. Theta's column sums come first; then each row of the result
// takes rho and pi of its five source lanes and chi at once. Lane (x, y) is state[x + 5 * y];
// the names below are a<x><y>, and e<x><y> for the lanes after an odd round.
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

// Iota's constants, one per round in round order. A pass of the loop below takes entries round and
// round + 1, so the last pass, with round at 22, ends on entry 23. The values must agree with the
// table in the portable kernel, or the two would give different digests.
constexpr uint64_t kKeccakRoundConstants[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000,
    0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A,
    0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

// A lane takes its first byte as the lowest eight bits, so the bytes 01 02 followed by six zeros
// give 0x0201.
[[gnu::always_inline]] inline uint64_t KeccakLane(const uint8_t* p) {
    return LoadWord<uint64_t, std::endian::little>(p);
}

// XORs each of `count` blocks of RateLanes lanes into the state and permutes after each.
template <size_t RateLanes>
[[gnu::always_inline]] inline void KeccakAbsorbBlocks(uint64_t state[25], const uint8_t* blocks,
                                                      size_t count) {
    // The first lane is absorbed without a test, hence the lower bound; the upper one is the size
    // of the state, where lane 24 is a44.
    static_assert(RateLanes >= 1 && RateLanes <= 25);
    // The index is x + 5 * y while the name puts x first, so state[7] is a21 (x = 2, y = 1) and
    // not a12. Swapping the digits would transpose the state. A count of zero loads the lanes and
    // stores them back unchanged.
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
    // No initial values are needed: the first round of a pass writes all 25 of these before the
    // second reads them.
    uint64_t e00, e10, e20, e30, e40, e01, e11, e21, e31, e41, e02, e12, e22, e32, e42, e03, e13,
        e23, e33, e43, e04, e14, e24, e34, e44;
    // A block is 8 * RateLanes bytes, 136 for 17 lanes, and the blocks lie back to back; the
    // caller must provide count times that many readable bytes.
    for (; count != 0; --count, blocks += 8 * RateLanes) {
        // Lanes are absorbed in state order. The conditions are settled at compile time, so lanes
        // beyond the rate cost nothing and their bytes are not read: with RateLanes 9 the last one
        // taken is a31 from offset 64, and a41 onwards change only through the permutation.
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
        // Two rounds a pass: the first from the lanes a into e, the second back into a, so
        // that each row of chi is written as soon as its five inputs are known.
        for (size_t round = 0; round < 24; round += 2) {
            // Scratch for one round: c holds the column sums, d what theta adds to each column,
            // and b the five inputs of the row being built. The second round of the pass
            // overwrites them all.
            uint64_t c0, c1, c2, c3, c4, d0, d1, d2, d3, d4, b0, b1, b2, b3, b4;
            // Theta needs the sums of all five columns before any lane is changed, so they are
            // taken from the untouched state.
            c0 = a00 ^ a01 ^ a02 ^ a03 ^ a04;
            c1 = a10 ^ a11 ^ a12 ^ a13 ^ a14;
            c2 = a20 ^ a21 ^ a22 ^ a23 ^ a24;
            c3 = a30 ^ a31 ^ a32 ^ a33 ^ a34;
            c4 = a40 ^ a41 ^ a42 ^ a43 ^ a44;
            // Column x receives the sum of column x - 1 and that of column x + 1 rotated by one,
            // both modulo 5; so d0 uses c4 and c1. The d values are not stored into the lanes but
            // XOR-ed in as each lane is read below.
            d0 = c4 ^ std::rotl(c1, 1);
            d1 = c0 ^ std::rotl(c2, 1);
            d2 = c1 ^ std::rotl(c3, 1);
            d3 = c2 ^ std::rotl(c4, 1);
            d4 = c3 ^ std::rotl(c0, 1);
            // Row 0 gathers the diagonal. Lane (x, y) moves to (y, 2x + 3y), so a11 lands at x =
            // 1, y = 5 mod 5 = 0, and its old y makes it b1. The rotation is the one of the source
            // lane, 44 for a11; a00 has rotation 0 and needs no rotate.
            b0 = a00 ^ d0;
            b1 = std::rotl(a11 ^ d1, 44);
            b2 = std::rotl(a22 ^ d2, 43);
            b3 = std::rotl(a33 ^ d3, 21);
            b4 = std::rotl(a44 ^ d4, 14);
            // Chi combines each lane with the next two in its row, wrapping at the end: e30 takes
            // b3, b4 and b0. The b values must all be set first, as each feeds three results.
            e00 = b0 ^ (~b1 & b2);
            e10 = b1 ^ (~b2 & b3);
            e20 = b2 ^ (~b3 & b4);
            e30 = b3 ^ (~b4 & b0);
            e40 = b4 ^ (~b0 & b1);
            // Iota touches lane (0, 0) alone. It can be done here, before the other rows, because
            // e00 is not read again until the next round's column sums, which must include it.
            e00 ^= kKeccakRoundConstants[round];
            // Row 1 starts from a30, since 2 * 3 + 3 * 0 = 6 is 1 modulo 5. Along the row the
            // source x and y both go up by one, modulo 5, as in the other rows.
            b0 = std::rotl(a30 ^ d3, 28);
            b1 = std::rotl(a41 ^ d4, 20);
            b2 = std::rotl(a02 ^ d0, 3);
            b3 = std::rotl(a13 ^ d1, 45);
            b4 = std::rotl(a24 ^ d2, 61);
            e01 = b0 ^ (~b1 & b2);
            e11 = b1 ^ (~b2 & b3);
            e21 = b2 ^ (~b3 & b4);
            e31 = b3 ^ (~b4 & b0);
            e41 = b4 ^ (~b0 & b1);
            // Row 2, from a10: 2 * 1 = 2.
            b0 = std::rotl(a10 ^ d1, 1);
            b1 = std::rotl(a21 ^ d2, 6);
            b2 = std::rotl(a32 ^ d3, 25);
            b3 = std::rotl(a43 ^ d4, 8);
            b4 = std::rotl(a04 ^ d0, 18);
            e02 = b0 ^ (~b1 & b2);
            e12 = b1 ^ (~b2 & b3);
            e22 = b2 ^ (~b3 & b4);
            e32 = b3 ^ (~b4 & b0);
            e42 = b4 ^ (~b0 & b1);
            // Row 3, from a40: 2 * 4 = 8, which is 3 modulo 5.
            b0 = std::rotl(a40 ^ d4, 27);
            b1 = std::rotl(a01 ^ d0, 36);
            b2 = std::rotl(a12 ^ d1, 10);
            b3 = std::rotl(a23 ^ d2, 15);
            b4 = std::rotl(a34 ^ d3, 56);
            e03 = b0 ^ (~b1 & b2);
            e13 = b1 ^ (~b2 & b3);
            e23 = b2 ^ (~b3 & b4);
            e33 = b3 ^ (~b4 & b0);
            e43 = b4 ^ (~b0 & b1);
            // Row 4, from a20: 2 * 2 = 4. After this row the old a lanes are no longer needed, and
            // the second round may overwrite them.
            b0 = std::rotl(a20 ^ d2, 62);
            b1 = std::rotl(a31 ^ d3, 55);
            b2 = std::rotl(a42 ^ d4, 39);
            b3 = std::rotl(a03 ^ d0, 41);
            b4 = std::rotl(a14 ^ d1, 2);
            e04 = b0 ^ (~b1 & b2);
            e14 = b1 ^ (~b2 & b3);
            e24 = b2 ^ (~b3 & b4);
            e34 = b3 ^ (~b4 & b0);
            e44 = b4 ^ (~b0 & b1);
            // The second round is the same with a and e exchanged; a change to a rotation or a
            // source lane above must be mirrored here. Two sets of lanes are needed because rows
            // are written before all sources are used: writing row 0 in place would replace a10,
            // which row 2 still reads.
            c0 = e00 ^ e01 ^ e02 ^ e03 ^ e04;
            c1 = e10 ^ e11 ^ e12 ^ e13 ^ e14;
            c2 = e20 ^ e21 ^ e22 ^ e23 ^ e24;
            c3 = e30 ^ e31 ^ e32 ^ e33 ^ e34;
            c4 = e40 ^ e41 ^ e42 ^ e43 ^ e44;
            d0 = c4 ^ std::rotl(c1, 1);
            d1 = c0 ^ std::rotl(c2, 1);
            d2 = c1 ^ std::rotl(c3, 1);
            d3 = c2 ^ std::rotl(c4, 1);
            d4 = c3 ^ std::rotl(c0, 1);
            b0 = e00 ^ d0;
            b1 = std::rotl(e11 ^ d1, 44);
            b2 = std::rotl(e22 ^ d2, 43);
            b3 = std::rotl(e33 ^ d3, 21);
            b4 = std::rotl(e44 ^ d4, 14);
            a00 = b0 ^ (~b1 & b2);
            a10 = b1 ^ (~b2 & b3);
            a20 = b2 ^ (~b3 & b4);
            a30 = b3 ^ (~b4 & b0);
            a40 = b4 ^ (~b0 & b1);
            // The odd round's constant. With the result back in the a lanes, the next pass or the
            // next block's absorb continues from them without copying.
            a00 ^= kKeccakRoundConstants[round + 1];
            b0 = std::rotl(e30 ^ d3, 28);
            b1 = std::rotl(e41 ^ d4, 20);
            b2 = std::rotl(e02 ^ d0, 3);
            b3 = std::rotl(e13 ^ d1, 45);
            b4 = std::rotl(e24 ^ d2, 61);
            a01 = b0 ^ (~b1 & b2);
            a11 = b1 ^ (~b2 & b3);
            a21 = b2 ^ (~b3 & b4);
            a31 = b3 ^ (~b4 & b0);
            a41 = b4 ^ (~b0 & b1);
            b0 = std::rotl(e10 ^ d1, 1);
            b1 = std::rotl(e21 ^ d2, 6);
            b2 = std::rotl(e32 ^ d3, 25);
            b3 = std::rotl(e43 ^ d4, 8);
            b4 = std::rotl(e04 ^ d0, 18);
            a02 = b0 ^ (~b1 & b2);
            a12 = b1 ^ (~b2 & b3);
            a22 = b2 ^ (~b3 & b4);
            a32 = b3 ^ (~b4 & b0);
            a42 = b4 ^ (~b0 & b1);
            b0 = std::rotl(e40 ^ d4, 27);
            b1 = std::rotl(e01 ^ d0, 36);
            b2 = std::rotl(e12 ^ d1, 10);
            b3 = std::rotl(e23 ^ d2, 15);
            b4 = std::rotl(e34 ^ d3, 56);
            a03 = b0 ^ (~b1 & b2);
            a13 = b1 ^ (~b2 & b3);
            a23 = b2 ^ (~b3 & b4);
            a33 = b3 ^ (~b4 & b0);
            a43 = b4 ^ (~b0 & b1);
            b0 = std::rotl(e20 ^ d2, 62);
            b1 = std::rotl(e31 ^ d3, 55);
            b2 = std::rotl(e42 ^ d4, 39);
            b3 = std::rotl(e03 ^ d0, 41);
            b4 = std::rotl(e14 ^ d1, 2);
            a04 = b0 ^ (~b1 & b2);
            a14 = b1 ^ (~b2 & b3);
            a24 = b2 ^ (~b3 & b4);
            a34 = b3 ^ (~b4 & b0);
            a44 = b4 ^ (~b0 & b1);
        }
    }
    // The caller's array is brought up to date only here, after the last block; during the run it
    // still holds the values from before the call. The order must mirror the loads at the top.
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
    // Turns the run-time rate into a template argument, so that the lane count is a constant
    // inside the absorb loop: 136 bytes become 17 lanes. A rate listed here differs from the
    // default path only in speed, not in result.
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
                // Works in whole lanes directly on the state array, so the rate has to be a
                // multiple of 8 and no more than 200, the 25 lanes of the state. A rate of 160
                // fills lanes 0 to 19.
                for (size_t i = 0; i < rate / 8; ++i) {
                    state[i] ^= KeccakLane(blocks + 8 * i);
                }
                // One lane of zeros: XOR-ing it into a00 changes nothing, which makes the one-lane
                // absorb a bare permutation.
                static constexpr uint8_t kNoLane[8] = {};
                // The count of 1 gives one permutation for the block just XOR-ed in. The call
                // loads the lanes from the state and stores them back, so the next block is added
                // to the permuted values.
                KeccakAbsorbBlocks<1>(state, kNoLane, 1);
            }
    }
}

}  // namespace
}  // namespace sumworks::kernels
