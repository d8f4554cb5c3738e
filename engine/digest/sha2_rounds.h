// The SHA-256 and SHA-512 rounds as the fast kernels write them, one template over 32- and
// 64-bit words, shared by every variant that keeps its rounds in general-purpose registers,
// and the transform with a scalar message schedule built on them.
//
// Everything here has internal linkage on purpose: each kernel file is compiled with its own
// instruction-set flags (the BMI2 variants turn the rotates into RORX), and an inline
// function with external linkage could be merged across files by the linker, letting
// baseline code call a copy built for a newer CPU.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "byte_order.h"
#include "sha2_constants.h"

namespace sumworks::kernels {
namespace {

// What differs between the two: rotation amounts, round count and constants.
template <class Word>
struct Sha2Shape;

template <>
struct Sha2Shape<uint32_t> {
    static constexpr int kRounds = 64;
    static constexpr const uint32_t* kConstants = kSha256RoundConstants;
    static constexpr int kSum0[3] = {2, 13, 22};  // three rotations
    static constexpr int kSum1[3] = {6, 11, 25};
    static constexpr int kSigma0[3] = {7, 18, 3};  // two rotations, then a shift
    static constexpr int kSigma1[3] = {17, 19, 10};
};

template <>
struct Sha2Shape<uint64_t> {
    static constexpr int kRounds = 80;
    static constexpr const uint64_t* kConstants = kSha512RoundConstants;
    static constexpr int kSum0[3] = {28, 34, 39};
    static constexpr int kSum1[3] = {14, 18, 41};
    static constexpr int kSigma0[3] = {1, 8, 7};
    static constexpr int kSigma1[3] = {19, 61, 6};
};

// Σ0 and Σ1: three rotations XORed. With BMI2, RORX writes a rotated copy to a new register:
// three independent rotates and two XORs, three steps deep. Plain ROR rotates in place and
// each independent rotate costs a copy; there the nested form ROTR r0 (x ^ ROTR (r1 - r0)
// (x ^ ROTR (r2 - r1) x)), whose rotations add up to r0, r1 and r2, needs one copy in all,
// which measured faster despite its longer chain.
template <class Word, const int (&kAmounts)[3]>
[[gnu::always_inline]] inline Word BigSigma(Word x) {
#ifdef __BMI2__
    return std::rotr(x, kAmounts[0]) ^ std::rotr(x, kAmounts[1]) ^ std::rotr(x, kAmounts[2]);
#else
    return std::rotr(
        x ^ std::rotr(x ^ std::rotr(x, kAmounts[2] - kAmounts[1]), kAmounts[1] - kAmounts[0]),
        kAmounts[0]);
#endif
}

// σ0 and σ1 of the message schedule: two rotations and a shift, the rotations nested as in
// Σ where RORX is missing.
template <class Word, const int (&kAmounts)[3]>
[[gnu::always_inline]] inline Word SmallSigma(Word x) {
#ifdef __BMI2__
    return std::rotr(x, kAmounts[0]) ^ std::rotr(x, kAmounts[1]) ^ (x >> kAmounts[2]);
#else
    return std::rotr(x ^ std::rotr(x, kAmounts[1] - kAmounts[0]), kAmounts[0]) ^ (x >> kAmounts[2]);
#endif
}

// The working words a..h never move between registers: instead of the standard's
// h = g, g = f, ... shuffle at the end of each round, the caller passes them in rotated
// order, so the round writes only the two words that change (d and h). Eight calls bring
// the names back to where they started.
//
// Majority is maj(a, b, c) = (b & c) + (a & (b ^ c)): the two terms never share a set bit,
// so they may be added instead of combined with OR. b & c and b ^ c are the a & b and a ^ b
// of the round before (its a and b are our b and c), so each round computes them once for
// the next round and depends on its own a only through one AND.
//
// The rounds are held back by their dependency chain more than by their operation count, so
// the sums are arranged for the shortest chain, at the cost of two more operations a round:
// - new e = d + t1 is summed as ((d + h + W + K) + choice) + Σ1: the first three terms are
//   known rounds ahead, choice is two steps after e and Σ1 three (with RORX), so the next e
//   is ready four steps after this one (seven in the standard's order);
// - new a = t1 + Σ0 + maj is taken as new e - d + (b & c) + (a & (b ^ c)) + Σ0, so the
//   chain from a to the next a is Σ0 and one addition.
// `__builtin_assoc_barrier` keeps the compiler from reassociating the sums.
template <class Word>
struct MajorityCarry {
    Word bAndC;
    Word bXorC;
};

// Majority's carry before the first round, from the state's b and c.
template <class Word>
inline MajorityCarry<Word> StartMajority(Word b, Word c) {
    return {b & c, b ^ c};
}

template <class Word>
[[gnu::always_inline]] inline void Sha2Round(Word a, Word b, [[maybe_unused]] Word c, Word& d,
                                             Word e, Word f, Word g, Word& h,
                                             MajorityCarry<Word>& majority, Word wordPlusConstant) {
    using Shape = Sha2Shape<Word>;
    const Word sum1 = BigSigma<Word, Shape::kSum1>(e);
    // Choice: where e has a one take f, else g.
    const Word choice = ((f ^ g) & e) ^ g;
    const Word early = __builtin_assoc_barrier(__builtin_assoc_barrier(h + wordPlusConstant) + d);
    const Word newE = __builtin_assoc_barrier(early + choice) + sum1;

    const Word sum0 = BigSigma<Word, Shape::kSum0>(a);
    const Word lessD = __builtin_assoc_barrier(majority.bAndC - d);
    const Word partial = __builtin_assoc_barrier(newE + lessD);
    h = __builtin_assoc_barrier(partial + (a & majority.bXorC)) + sum0;
    majority = {a & b, a ^ b};
    d = newE;
}

// Rounds t..t+7 with a..h in their home registers before and after. `wordPlusConstant(j)`
// gives W[t+j] + K[t+j]; it is called in round order, so it may compute the word on the spot.
template <class Word, class WordPlusConstant>
[[gnu::always_inline]] inline void Sha2EightRounds(Word& a, Word& b, Word& c, Word& d, Word& e,
                                                   Word& f, Word& g, Word& h,
                                                   MajorityCarry<Word>& majority,
                                                   WordPlusConstant&& wordPlusConstant) {
    Sha2Round(a, b, c, d, e, f, g, h, majority, wordPlusConstant(0));
    Sha2Round(h, a, b, c, d, e, f, g, majority, wordPlusConstant(1));
    Sha2Round(g, h, a, b, c, d, e, f, majority, wordPlusConstant(2));
    Sha2Round(f, g, h, a, b, c, d, e, majority, wordPlusConstant(3));
    Sha2Round(e, f, g, h, a, b, c, d, majority, wordPlusConstant(4));
    Sha2Round(d, e, f, g, h, a, b, c, majority, wordPlusConstant(5));
    Sha2Round(c, d, e, f, g, h, a, b, majority, wordPlusConstant(6));
    Sha2Round(b, c, d, e, f, g, h, a, majority, wordPlusConstant(7));
}

// All rounds of one block, reading W[t] + K[t] from the schedule of a block pair, where it
// lies in runs of 16 bytes that alternate with the other block's: round t reads
// sums[t / P * 2P + t % P], with P = 16 / sizeof(Word). `between()` is called after every
// eight rounds, for work the caller spreads over the block (the next pair's schedule).
template <class Word, class Between>
[[gnu::always_inline]] inline void Sha2Compress(Word state[8], const Word* sums,
                                                Between&& between) {
    constexpr int P = 16 / sizeof(Word);
    Word a = state[0], b = state[1], c = state[2], d = state[3];
    Word e = state[4], f = state[5], g = state[6], h = state[7];
    MajorityCarry<Word> majority = StartMajority(b, c);
    // Eight rounds span 16 words of the pair schedule, whatever the word size, so within
    // them the offsets are fixed.
    for (int t = 0; t < Sha2Shape<Word>::kRounds; t += 8, sums += 16) {
        Sha2EightRounds(a, b, c, d, e, f, g, h, majority,
                        [&](int j) { return sums[j / P * 2 * P + j % P]; });
        between();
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

// The whole transform with the schedule computed in scalar code as a rolling window of 16
// words, each word just before the round that needs it: the scalar kernels, and the vector
// kernels' choice for calls too short for their schedule to pay off.
template <class Word>
inline void Sha2RollingSchedule(Word state[8], const uint8_t* blocks, size_t count) {
    using Shape = Sha2Shape<Word>;
    constexpr size_t kBlockSize = 16 * sizeof(Word);
    Word a = state[0], b = state[1], c = state[2], d = state[3];
    Word e = state[4], f = state[5], g = state[6], h = state[7];

    for (; count != 0; --count, blocks += kBlockSize) {
        // w[t % 16] holds W[t]; W[t] replaces W[t-16] in place.
        Word w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = LoadWord<Word, std::endian::big>(blocks + sizeof(Word) * i);
        }
        MajorityCarry<Word> majority = StartMajority(b, c);

        for (int i = 0; i < 16; i += 8) {
            Sha2EightRounds(a, b, c, d, e, f, g, h, majority,
                            [&](int j) { return w[i + j] + Shape::kConstants[i + j]; });
        }
        for (int t = 16; t < Shape::kRounds; t += 16) {
#pragma GCC unroll 2
            for (int i = 0; i < 16; i += 8) {
                Sha2EightRounds(a, b, c, d, e, f, g, h, majority, [&](int j) {
                    const int n = i + j;  // t + n ≡ n (mod 16)
                    w[n] += SmallSigma<Word, Shape::kSigma0>(w[(n + 1) % 16]) + w[(n + 9) % 16] +
                            SmallSigma<Word, Shape::kSigma1>(w[(n + 14) % 16]);
                    return w[n] + Shape::kConstants[t + n];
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
