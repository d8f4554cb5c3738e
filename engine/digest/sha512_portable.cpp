// The reference SHA-512 block transform of FIPS 180-2.
#include <bit>

#include "kernels.h"
#include "sha2_constants.h"

namespace sumworks::kernels {

// Folds count whole 128-byte blocks into the eight chaining words, each block starting from the
// state the last one left. Padding and the initial state are left to the caller; a count of 0
// changes nothing.
void Sha512Portable(uint64_t state[8], const uint8_t* blocks, size_t count) {
    for (; count != 0; --count, blocks += 128) {
        uint64_t w[80];
        for (int t = 0; t < 16; ++t) {
            uint64_t word = 0;
            for (int b = 0; b < 8; ++b) {
                // Shifting bytes in makes the first the most significant on any host, with no
                // alignment needed: 01 then 02 gives 0x0102.
                word = (word << 8) | blocks[8 * t + b];
            }
            w[t] = word;
        }
        for (int t = 16; t < 80; ++t) {
            const uint64_t s0 =
                std::rotr(w[t - 15], 1) ^ std::rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
            const uint64_t s1 = std::rotr(w[t - 2], 19) ^ std::rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
            // Needs ascending t: w[16] reads w[0], w[1], w[9] and w[14]. Sums wrap modulo 2^64.
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 80; ++t) {
            const uint64_t sum1 = std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41);
            const uint64_t choice = (e & f) ^ (~e & g);
            const uint64_t t1 = h + sum1 + choice + kSha512RoundConstants[t] + w[t];
            const uint64_t sum0 = std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39);
            const uint64_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint64_t t2 = sum0 + majority;
            // Runs from h down so each word is copied before it is overwritten; e must take the
            // old d.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding the block's starting state keeps the rounds from being simply run backwards.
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
