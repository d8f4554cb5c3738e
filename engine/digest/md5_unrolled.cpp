// MD5 block transform for any x86-64, written for the shortest dependency chain.
//
// MD5 is one long chain: every step's result b' = b + rotl(a + f(b, c, d) + x + k, s) feeds the
// next step, so the time per block is 64 times the latency from b to b'. The loop form of the
// reference spends extra work on that chain (index arithmetic, a table load of the constant,
// round functions evaluated in textbook order). This form is fully unrolled, with the step
// constants as immediates and the message words read straight from the block, and it orders
// each step so that only the operations that need the newest word b wait for it:
//
//  - a + x + k is formed first; a, x and k are known a step or more ahead.
//  - F(b, c, d) = (b & c) | (~b & d) is written ((c ^ d) & b) ^ d: c ^ d is ready early,
//    leaving AND, XOR on the chain.
//  - G(b, c, d) = (b & d) | (c & ~d): the two terms never share a set bit, so the OR is an
//    addition and splits into two. c & ~d is added ahead of time, only b & d waits for b.
//  - H(b, c, d) = b ^ c ^ d: c ^ d is formed early, one XOR waits for b.
//  - I(b, c, d) = c ^ (b | ~d): the NOT of d is taken off the chain; OR, XOR wait for b.
//
// That leaves 5, 4, 4 and 5 operations per step on the chain in the four rounds (round
// function tail, add, rotate, add), against up to 7 when a + f + x + k is summed left to right.
//
// Measured and left out: the same code built with BMI1 (ANDN) runs no faster, since ANDN only
// saves work off the chain; and the chain kept in lane 0 of AVX-512 registers, with VPTERNLOGD
// as every round function, ran at about half this speed on the AMD EPYC it was tried on.
#include <bit>
#include <cstring>

#include "byte_order.h"
#include "kernels.h"

namespace sumworks::kernels {
namespace {

// One step of each round: a becomes b + rotl(a + f(b, c, d) + x + k, s). The additions are
// written in the order the operands become ready.
template <int S>
inline void StepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t k) {
    a += x + k;
    a += ((c ^ d) & b) ^ d;
    a = std::rotl(a, S) + b;
}

template <int S>
inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t k) {
    a += x + k;
    a += c & ~d;
    a += b & d;
    a = std::rotl(a, S) + b;
}

template <int S>
inline void StepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t k) {
    a += x + k;
    a += (c ^ d) ^ b;
    a = std::rotl(a, S) + b;
}

template <int S>
inline void StepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t k) {
    a += x + k;
    a += (~d | b) ^ c;
    a = std::rotl(a, S) + b;
}

}  // namespace

void Md5Unrolled(uint32_t state[4], const uint8_t* blocks, size_t count) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count != 0; --count, blocks += 64) {
        const auto x = [blocks](int i) { return LoadLittleEndian32(blocks + 4 * i); };
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        // Round 1: words in order; k = floor(2^32 * |sin(step + 1)|) as in RFC 1321.
        StepF<7>(a, b, c, d, x(0), 0xd76aa478);
        StepF<12>(d, a, b, c, x(1), 0xe8c7b756);
        StepF<17>(c, d, a, b, x(2), 0x242070db);
        StepF<22>(b, c, d, a, x(3), 0xc1bdceee);
        StepF<7>(a, b, c, d, x(4), 0xf57c0faf);
        StepF<12>(d, a, b, c, x(5), 0x4787c62a);
        StepF<17>(c, d, a, b, x(6), 0xa8304613);
        StepF<22>(b, c, d, a, x(7), 0xfd469501);
        StepF<7>(a, b, c, d, x(8), 0x698098d8);
        StepF<12>(d, a, b, c, x(9), 0x8b44f7af);
        StepF<17>(c, d, a, b, x(10), 0xffff5bb1);
        StepF<22>(b, c, d, a, x(11), 0x895cd7be);
        StepF<7>(a, b, c, d, x(12), 0x6b901122);
        StepF<12>(d, a, b, c, x(13), 0xfd987193);
        StepF<17>(c, d, a, b, x(14), 0xa679438e);
        StepF<22>(b, c, d, a, x(15), 0x49b40821);

        // Round 2: word (1 + 5 * step) mod 16.
        StepG<5>(a, b, c, d, x(1), 0xf61e2562);
        StepG<9>(d, a, b, c, x(6), 0xc040b340);
        StepG<14>(c, d, a, b, x(11), 0x265e5a51);
        StepG<20>(b, c, d, a, x(0), 0xe9b6c7aa);
        StepG<5>(a, b, c, d, x(5), 0xd62f105d);
        StepG<9>(d, a, b, c, x(10), 0x02441453);
        StepG<14>(c, d, a, b, x(15), 0xd8a1e681);
        StepG<20>(b, c, d, a, x(4), 0xe7d3fbc8);
        StepG<5>(a, b, c, d, x(9), 0x21e1cde6);
        StepG<9>(d, a, b, c, x(14), 0xc33707d6);
        StepG<14>(c, d, a, b, x(3), 0xf4d50d87);
        StepG<20>(b, c, d, a, x(8), 0x455a14ed);
        StepG<5>(a, b, c, d, x(13), 0xa9e3e905);
        StepG<9>(d, a, b, c, x(2), 0xfcefa3f8);
        StepG<14>(c, d, a, b, x(7), 0x676f02d9);
        StepG<20>(b, c, d, a, x(12), 0x8d2a4c8a);

        // Round 3: word (5 + 3 * step) mod 16.
        StepH<4>(a, b, c, d, x(5), 0xfffa3942);
        StepH<11>(d, a, b, c, x(8), 0x8771f681);
        StepH<16>(c, d, a, b, x(11), 0x6d9d6122);
        StepH<23>(b, c, d, a, x(14), 0xfde5380c);
        StepH<4>(a, b, c, d, x(1), 0xa4beea44);
        StepH<11>(d, a, b, c, x(4), 0x4bdecfa9);
        StepH<16>(c, d, a, b, x(7), 0xf6bb4b60);
        StepH<23>(b, c, d, a, x(10), 0xbebfbc70);
        StepH<4>(a, b, c, d, x(13), 0x289b7ec6);
        StepH<11>(d, a, b, c, x(0), 0xeaa127fa);
        StepH<16>(c, d, a, b, x(3), 0xd4ef3085);
        StepH<23>(b, c, d, a, x(6), 0x04881d05);
        StepH<4>(a, b, c, d, x(9), 0xd9d4d039);
        StepH<11>(d, a, b, c, x(12), 0xe6db99e5);
        StepH<16>(c, d, a, b, x(15), 0x1fa27cf8);
        StepH<23>(b, c, d, a, x(2), 0xc4ac5665);

        // Round 4: word (7 * step) mod 16.
        StepI<6>(a, b, c, d, x(0), 0xf4292244);
        StepI<10>(d, a, b, c, x(7), 0x432aff97);
        StepI<15>(c, d, a, b, x(14), 0xab9423a7);
        StepI<21>(b, c, d, a, x(5), 0xfc93a039);
        StepI<6>(a, b, c, d, x(12), 0x655b59c3);
        StepI<10>(d, a, b, c, x(3), 0x8f0ccc92);
        StepI<15>(c, d, a, b, x(10), 0xffeff47d);
        StepI<21>(b, c, d, a, x(1), 0x85845dd1);
        StepI<6>(a, b, c, d, x(8), 0x6fa87e4f);
        StepI<10>(d, a, b, c, x(15), 0xfe2ce6e0);
        StepI<15>(c, d, a, b, x(6), 0xa3014314);
        StepI<21>(b, c, d, a, x(13), 0x4e0811a1);
        StepI<6>(a, b, c, d, x(4), 0xf7537e82);
        StepI<10>(d, a, b, c, x(11), 0xbd3af235);
        StepI<15>(c, d, a, b, x(2), 0x2ad7d2bb);
        StepI<21>(b, c, d, a, x(9), 0xeb86d391);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

}  // namespace sumworks::kernels
