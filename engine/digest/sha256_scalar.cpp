// SHA-256 block transform in plain 32-bit integer code, for any x86-64 CPU.
//
// Faster than the reference form because
// - the rounds are unrolled and the working words keep fixed registers: instead of the
//   standard's h = g, g = f, ... shuffle at the end of each round, each round is called with
//   the words in rotated order and writes only the two that change (d and h);
// - the message schedule is a rolling window of 16 words computed just before the round that
//   needs it, instead of a 64-word array filled in a separate pass;
// - the sums of a round are ordered for a short dependency chain, and majority reuses what
//   the round before computed (the same arrangement as the SHA-512 rounds, sha512_rounds.h).
#include <bit>
#include <cstring>

#include "kernels.h"
#include "sha2_constants.h"

namespace sumworks::kernels {
namespace {

uint32_t LoadBigEndian32(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return __builtin_bswap32(word);
}

// Without BMI2, ROR rotates in place and every independent rotate costs a register copy, so
// the functions are nested: ROTR6(e ^ ROTR5(e ^ ROTR14(e))) = ROTR6 ^ ROTR11 ^ ROTR25 of e,
// the rotations adding up along the way.
uint32_t BigSigma1(uint32_t e) {
    return std::rotr(e ^ std::rotr(e ^ std::rotr(e, 14), 5), 6);  // ROTR 6, 11, 25
}

uint32_t BigSigma0(uint32_t a) {
    return std::rotr(a ^ std::rotr(a ^ std::rotr(a, 9), 11), 2);  // ROTR 2, 13, 22
}

uint32_t SmallSigma0(uint32_t x) {
    return std::rotr(x ^ std::rotr(x, 11), 7) ^ (x >> 3);  // ROTR 7, 18; SHR 3
}

uint32_t SmallSigma1(uint32_t x) {
    return std::rotr(x ^ std::rotr(x, 2), 17) ^ (x >> 10);  // ROTR 17, 19; SHR 10
}

// maj(a, b, c) = (b & c) + (a & (b ^ c)): the terms never share a set bit. b & c and b ^ c
// are the a & b and a ^ b of the round before, whose a and b are our b and c.
struct MajorityCarry {
    uint32_t bAndC;
    uint32_t bXorC;
};

// One round. New e = d + t1 is summed as ((d + h + W + K) + choice) + sum1, the terms known
// early first; new a = t1 + sum0 + maj as new e - d + (b & c) + (a & (b ^ c)) + sum0. The
// barriers keep the compiler from reordering the sums into a longer chain.
// c enters only through the majority carry.
[[gnu::always_inline]] inline void Round(uint32_t a, uint32_t b, [[maybe_unused]] uint32_t c,
                                         uint32_t& d, uint32_t e, uint32_t f, uint32_t g,
                                         uint32_t& h, MajorityCarry& majority,
                                         uint32_t wordPlusConstant) {
    const uint32_t sum1 = BigSigma1(e);
    const uint32_t choice = ((f ^ g) & e) ^ g;  // where e has a one take f, else g
    const uint32_t early =
        __builtin_assoc_barrier(__builtin_assoc_barrier(h + wordPlusConstant) + d);
    const uint32_t newE = __builtin_assoc_barrier(early + choice) + sum1;

    const uint32_t sum0 = BigSigma0(a);
    const uint32_t lessD = __builtin_assoc_barrier(majority.bAndC - d);
    const uint32_t partial = __builtin_assoc_barrier(newE + lessD);
    h = __builtin_assoc_barrier(partial + (a & majority.bXorC)) + sum0;
    majority = {a & b, a ^ b};
    d = newE;
}

// Rounds t..t+7; `wordPlusConstant(j)` gives W[t+j] + K[t+j] and is called in round order.
template <class WordPlusConstant>
[[gnu::always_inline]] inline void EightRounds(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                               uint32_t& e, uint32_t& f, uint32_t& g, uint32_t& h,
                                               MajorityCarry& majority,
                                               WordPlusConstant&& wordPlusConstant) {
    Round(a, b, c, d, e, f, g, h, majority, wordPlusConstant(0));
    Round(h, a, b, c, d, e, f, g, majority, wordPlusConstant(1));
    Round(g, h, a, b, c, d, e, f, majority, wordPlusConstant(2));
    Round(f, g, h, a, b, c, d, e, majority, wordPlusConstant(3));
    Round(e, f, g, h, a, b, c, d, majority, wordPlusConstant(4));
    Round(d, e, f, g, h, a, b, c, majority, wordPlusConstant(5));
    Round(c, d, e, f, g, h, a, b, majority, wordPlusConstant(6));
    Round(b, c, d, e, f, g, h, a, majority, wordPlusConstant(7));
}

}  // namespace

void Sha256Scalar(uint32_t state[8], const uint8_t* blocks, size_t count) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

    for (; count != 0; --count, blocks += 64) {
        // w[t % 16] holds W[t]; W[t] replaces W[t-16] in place.
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = LoadBigEndian32(blocks + 4 * i);
        }
        MajorityCarry majority{b & c, b ^ c};

        for (int i = 0; i < 16; i += 8) {
            EightRounds(a, b, c, d, e, f, g, h, majority,
                        [&](int j) { return w[i + j] + kSha256RoundConstants[i + j]; });
        }
        for (int t = 16; t < 64; t += 16) {
#pragma GCC unroll 2
            for (int i = 0; i < 16; i += 8) {
                EightRounds(a, b, c, d, e, f, g, h, majority, [&](int j) {
                    const int n = i + j;  // t + n ≡ n (mod 16)
                    w[n] += SmallSigma0(w[(n + 1) % 16]) + w[(n + 9) % 16] +
                            SmallSigma1(w[(n + 14) % 16]);
                    return w[n] + kSha256RoundConstants[t + n];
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
