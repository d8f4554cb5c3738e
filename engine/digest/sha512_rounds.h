// The SHA-512 round as the fast scalar kernels write it, shared by the variants that keep
// their rounds in general-purpose registers.
//
// Everything here has internal linkage on purpose: each kernel file is compiled with its own
// instruction-set flags (the BMI2 variant turns the rotates into RORX), and an inline
// function with external linkage could be merged across files by the linker, letting
// baseline code call a copy built for a newer CPU.
#pragma once

#include <bit>
#include <cstdint>

namespace sumworks::kernels {
namespace {

// The working words a..h never move between registers: instead of the standard's
// h = g, g = f, ... shuffle at the end of each round, the caller passes them in rotated
// order, so the round writes only the two words that change (d and h). Eight calls bring
// the names back to where they started.
//
// Majority uses maj(a, b, c) = b ^ ((a ^ b) & (b ^ c)). The b ^ c of one round is the a ^ b
// of the round before (its a and b are our b and c), so `previousAB` carries it over and a
// round spends two operations on majority instead of four; c itself is not read.
[[gnu::always_inline]] inline void Sha512Round(uint64_t a, uint64_t b, [[maybe_unused]] uint64_t c,
                                               uint64_t& d, uint64_t e, uint64_t f, uint64_t g,
                                               uint64_t& h, uint64_t& previousAB,
                                               uint64_t wordPlusConstant) {
    const uint64_t sum1 = std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41);
    // Choice: where e has a one take f, else g.
    const uint64_t choice = ((f ^ g) & e) ^ g;
    const uint64_t t1 = h + wordPlusConstant + choice + sum1;
    const uint64_t sum0 = std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39);
    const uint64_t ab = a ^ b;
    const uint64_t majority = b ^ (ab & previousAB);
    previousAB = ab;
    d += t1;
    h = t1 + sum0 + majority;
}

// Rounds t..t+7 with a..h in their home registers before and after. `wordPlusConstant(j)`
// gives W[t+j] + K[t+j]; it is called in round order, so it may compute the word on the spot.
template <class WordPlusConstant>
[[gnu::always_inline]] inline void Sha512EightRounds(uint64_t& a, uint64_t& b, uint64_t& c,
                                                     uint64_t& d, uint64_t& e, uint64_t& f,
                                                     uint64_t& g, uint64_t& h, uint64_t& previousAB,
                                                     WordPlusConstant&& wordPlusConstant) {
    Sha512Round(a, b, c, d, e, f, g, h, previousAB, wordPlusConstant(0));
    Sha512Round(h, a, b, c, d, e, f, g, previousAB, wordPlusConstant(1));
    Sha512Round(g, h, a, b, c, d, e, f, previousAB, wordPlusConstant(2));
    Sha512Round(f, g, h, a, b, c, d, e, previousAB, wordPlusConstant(3));
    Sha512Round(e, f, g, h, a, b, c, d, previousAB, wordPlusConstant(4));
    Sha512Round(d, e, f, g, h, a, b, c, previousAB, wordPlusConstant(5));
    Sha512Round(c, d, e, f, g, h, a, b, previousAB, wordPlusConstant(6));
    Sha512Round(b, c, d, e, f, g, h, a, previousAB, wordPlusConstant(7));
}

}  // namespace
}  // namespace sumworks::kernels
