// The reference SHA-256 block transform of FIPS 180-2.
#include <bit>

#include "kernels.h"
#include "sha2_constants.h"

namespace sumworks::kernels {

// Chains the blocks through `state`, each starting from the sums the one before left; a zero
// `count` changes nothing.
void Sha256Portable(uint32_t state[8], const uint8_t* blocks, size_t count) {
    for (; count != 0; --count, blocks += 64) {
        uint32_t w[64];
        for (int t = 0; t < 16; ++t) {
            const uint8_t* p = blocks + 4 * t;
            // Widening comes before the shift because a plain uint8_t promotes to signed int,
            // where 0x80 << 24 does not fit. Bytes 01 02 03 04 give 0x01020304.
            w[t] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        }
        for (int t = 16; t < 64; ++t) {
            const uint32_t s0 =
                std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const uint32_t s1 =
                std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            // W[16] draws on W[0], W[1], W[9] and W[14], so the words must be filled in rising
            // order; sums wrap modulo 2^32.
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            const uint32_t choice = (e & f) ^ (~e & g);
            const uint32_t t1 = h + sum1 + choice + kSha256RoundConstants[t] + w[t];
            const uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = sum0 + majority;
            // Runs from h down so that each word is copied before it is overwritten.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

}  // namespace sumworks::kernels
