// The SHA-512 round as the fast kernels write it, shared by the variants that keep their
// rounds in general-purpose registers, and the scalar transform built on it.
//
// Everything here has internal linkage on purpose: each kernel file is compiled with its own
// instruction-set flags (the BMI2 variant turns the rotates into RORX), and an inline
// function with external linkage could be merged across files by the linker, letting
// baseline code call a copy built for a newer CPU.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sha2_constants.h"

namespace sumworks::kernels {
namespace {

// Σ1(e) = ROTR14(e) ^ ROTR18(e) ^ ROTR41(e) and Σ0(a) = ROTR28(a) ^ ROTR34(a) ^ ROTR39(a).
// With BMI2, RORX writes a rotated copy to a new register: three independent rotates and two
// XORs, three steps deep. Plain ROR rotates in place and each independent rotate costs a copy;
// there the nested form ROTR14(e ^ ROTR4(e ^ ROTR23(e))) (rotations add up: 14 + 4 = 18,
// 14 + 4 + 23 = 41) needs one copy in all, which measured faster despite its longer chain.
#ifdef __BMI2__
[[gnu::always_inline]] inline uint64_t BigSigma1(uint64_t e) {
    return std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41);
}
[[gnu::always_inline]] inline uint64_t BigSigma0(uint64_t a) {
    return std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39);
}
#else
[[gnu::always_inline]] inline uint64_t BigSigma1(uint64_t e) {
    return std::rotr(e ^ std::rotr(e ^ std::rotr(e, 23), 4), 14);
}
[[gnu::always_inline]] inline uint64_t BigSigma0(uint64_t a) {
    return std::rotr(a ^ std::rotr(a ^ std::rotr(a, 5), 6), 28);
}
#endif

// Majority as maj(a, b, c) = (b & c) + (a & (b ^ c)): the two terms never share a set bit,
// so they may be added instead of combined with OR. b & c and b ^ c are the a & b and a ^ b
// of the round before (its a and b are our b and c), so each round computes them once for
// the next round and depends on its own a only through one AND.
struct MajorityCarry {
    uint64_t bAndC;
    uint64_t bXorC;
};

// The working words a..h never move between registers: instead of the standard's
// h = g, g = f, ... shuffle at the end of each round, the caller passes them in rotated
// order, so the round writes only the two words that change (d and h). Eight calls bring
// the names back to where they started.
//
// On CPUs with many integer units the rounds are held back by their dependency chain more
// than by their operation count, so the sums are arranged for the shortest chain, at the
// cost of two more operations a round (measured on the rounds alone: a tenth faster):
// - new e = d + t1 is summed as ((d + h + W + K) + choice) + sum1: the first three terms are
//   known rounds ahead, choice is two steps after e and sum1 three (with RORX), so the next e
//   is ready four steps after this one (five with d added last);
// - new a = t1 + sum0 + maj is taken as new e - d + (b & c) + (a & (b ^ c)) + sum0, so the
//   chain from a to the next a is sum0 and one addition.
// `__builtin_assoc_barrier` keeps the compiler from reassociating the sums; it otherwise
// adds sum1 first and lengthens the chain.
[[gnu::always_inline]] inline void Sha512Round(uint64_t a, uint64_t b, [[maybe_unused]] uint64_t c,
                                               uint64_t& d, uint64_t e, uint64_t f, uint64_t g,
                                               uint64_t& h, MajorityCarry& majority,
                                               uint64_t wordPlusConstant) {
    const uint64_t sum1 = BigSigma1(e);
    // Choice: where e has a one take f, else g.
    const uint64_t choice = ((f ^ g) & e) ^ g;
    const uint64_t early =
        __builtin_assoc_barrier(__builtin_assoc_barrier(h + wordPlusConstant) + d);
    const uint64_t newE = __builtin_assoc_barrier(early + choice) + sum1;

    const uint64_t sum0 = BigSigma0(a);
    const uint64_t lessD = __builtin_assoc_barrier(majority.bAndC - d);
    const uint64_t partial = __builtin_assoc_barrier(newE + lessD);
    h = __builtin_assoc_barrier(partial + (a & majority.bXorC)) + sum0;
    majority = {a & b, a ^ b};
    d = newE;
}

// Majority's carry before the first round, from the state's b and c.
inline MajorityCarry StartMajority(uint64_t b, uint64_t c) {
    return {b & c, b ^ c};
}

// Rounds t..t+7 with a..h in their home registers before and after. `wordPlusConstant(j)`
// gives W[t+j] + K[t+j]; it is called in round order, so it may compute the word on the spot.
template <class WordPlusConstant>
[[gnu::always_inline]] inline void Sha512EightRounds(uint64_t& a, uint64_t& b, uint64_t& c,
                                                     uint64_t& d, uint64_t& e, uint64_t& f,
                                                     uint64_t& g, uint64_t& h,
                                                     MajorityCarry& majority,
                                                     WordPlusConstant&& wordPlusConstant) {
    Sha512Round(a, b, c, d, e, f, g, h, majority, wordPlusConstant(0));
    Sha512Round(h, a, b, c, d, e, f, g, majority, wordPlusConstant(1));
    Sha512Round(g, h, a, b, c, d, e, f, majority, wordPlusConstant(2));
    Sha512Round(f, g, h, a, b, c, d, e, majority, wordPlusConstant(3));
    Sha512Round(e, f, g, h, a, b, c, d, majority, wordPlusConstant(4));
    Sha512Round(d, e, f, g, h, a, b, c, majority, wordPlusConstant(5));
    Sha512Round(c, d, e, f, g, h, a, b, majority, wordPlusConstant(6));
    Sha512Round(b, c, d, e, f, g, h, a, majority, wordPlusConstant(7));
}

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return __builtin_bswap64(word);
}

inline uint64_t Sha512SmallSigma0(uint64_t x) {
    return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7);
}

inline uint64_t Sha512SmallSigma1(uint64_t x) {
    return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6);
}

// The whole transform with the schedule computed in scalar code as a rolling window of 16
// words, each word just before the round that needs it. This is the portable kernel, and the
// vector kernels' choice for calls too short for their schedule to pay off.
inline void Sha512RollingSchedule(uint64_t state[8], const uint8_t* blocks, size_t count) {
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
                    w[n] += Sha512SmallSigma0(w[(n + 1) % 16]) + w[(n + 9) % 16] +
                            Sha512SmallSigma1(w[(n + 14) % 16]);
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

}  // namespace
}  // namespace sumworks::kernels
