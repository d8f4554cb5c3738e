// The reference SHA-1 block transform of FIPS 180-2.
#include <bit>

#include "kernels.h"

namespace sumworks::kernels {

void Sha1Portable(uint32_t state[5], const uint8_t* blocks, size_t count) {
    for (; count != 0; --count, blocks += 64) {
        uint32_t w[80];
        for (int t = 0; t < 16; ++t) {
            const uint8_t* p = blocks + 4 * t;
            // Reads big-endian at any alignment: hex bytes 61 62 63 80 give 0x61626380. Widening
            // first keeps a high top byte from overflowing int.
            w[t] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        }
        for (int t = 16; t < 80; ++t) {
            // w[16] comes from w[13], w[8], w[2] and w[0], so the words must be filled in rising
            // order.
            w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int t = 0; t < 80; ++t) {
            uint32_t f;
            uint32_t k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
            // Moved from e back to a, so each word takes its neighbour's old value before that is
            // overwritten.
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = temp;
        }
        // The sums wrap modulo 2^32 and become the next block's starting state.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

}  // namespace sumworks::kernels
