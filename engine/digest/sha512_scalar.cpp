// SHA-512 block transform in plain 64-bit integer code, for any x86-64 CPU.
//
// Faster than the reference form because
// - the rounds are unrolled and the working words keep fixed registers (no a..h shuffle);
// - the message schedule is a rolling window of 16 words computed just before the round that
//   needs it, instead of an 80-word array filled in a separate pass;
// - majority reuses the a ^ b of the previous round (see sha512_rounds.h).
#include <cstring>

#include "kernels.h"
#include "sha2_constants.h"
#include "sha512_rounds.h"

namespace sumworks::kernels {
namespace {

uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return __builtin_bswap64(word);
}

uint64_t SmallSigma0(uint64_t x) {
    return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7);
}

uint64_t SmallSigma1(uint64_t x) {
    return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6);
}

}  // namespace

void Sha512Scalar(uint64_t state[8], const uint8_t* blocks, size_t count) {
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];

    for (; count != 0; --count, blocks += 128) {
        // w[t % 16] holds W[t]; W[t] replaces W[t-16] in place.
        uint64_t w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = LoadBigEndian64(blocks + 8 * i);
        }
        MajorityCarry majority = StartMajority(b, c);

        for (int i = 0; i < 16; i += 8) {
            Sha512EightRounds(a, b, c, d, e, f, g, h, majority,
                              [&](int j) { return w[i + j] + kSha512RoundConstants[i + j]; });
        }
        for (int t = 16; t < 80; t += 16) {
#pragma GCC unroll 2
            for (int i = 0; i < 16; i += 8) {
                Sha512EightRounds(a, b, c, d, e, f, g, h, majority, [&](int j) {
                    const int n = i + j;  // t + n ≡ n (mod 16)
                    w[n] += SmallSigma0(w[(n + 1) % 16]) + w[(n + 9) % 16] +
                            SmallSigma1(w[(n + 14) % 16]);
                    return w[n] + kSha512RoundConstants[t + n];
                });
            }
        }

        a = state[0] += a;
        b = state[1] += b;
        c = state[2] += c;
        d = state[3] += d;
        e = state[4] += e;
        f = state[5] += f;
        g = state[6] += g;
        h = state[7] += h;
    }
}

}  // namespace sumworks::kernels
