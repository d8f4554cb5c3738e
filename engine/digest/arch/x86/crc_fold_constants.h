// The constants of carry-less multiply CRC folding, computed by the compiler from the polynomial.
//
// Notation. Polynomials over GF(2); P is the CRC polynomial of degree 32 including its x^32 term.
// A reflected CRC takes each byte's bit 0 first, so in a register loaded from the message, bit
// k of a 128-bit chunk is the coefficient of x^(127-k) of that chunk. Likewise a 64-bit operand
// "refl64(A)" holds the coefficient of x^(63-i) of A in bit i.
//
// Carry-less multiplying refl64(A) by refl64(B) gives the coefficient of x^(126-k) of A*B in
// bit k, which is the reflected 128-bit form of A*B*x: every product carries one extra factor x.
// The folding constants make up for it by using x^(n-1) where a shift by x^n is wanted.
//
// Folding. The CRC register over a message M of any length (register XOR-ed into its first
// bytes) is M * x^32 mod P. A 128-bit accumulator X = H*x^64 + L (H in the low quadword, L in
// the high one, both reflected) that stands for the message so far is moved d bits further along
// the message by
//     X * x^d = H * x^(d+64) + L * x^d  ==  H * (x^(d+63) mod P) * x + L * (x^(d-1) mod P) * x,
// two carry-less multiplies whose sum has fewer than 128 bits and is congruent modulo P; the
// next chunk is XOR-ed in. The reduction of the last accumulator to 32 bits uses the same step
// (by 32 bits, then folding its top half into its bottom) and ends with a Barrett division.
//
// 16-bit CRCs use the same code: for a 16-bit P16, folding runs modulo P = P16 * x^16. Since
// M * x^32 mod (P16 * x^16) = (M * x^16 mod P16) * x^16, the 32-bit result holds the 16-bit
// register in its top coefficients, which the reflected form keeps in its low 16 bits, and the
// 16-bit register XOR-ed into the message's first two bytes enters exactly as a 32-bit one.
#pragma once

#include <cstdint>

namespace sumworks::kernels::crcfold {

// x^n mod P, by n steps of "multiply by x, subtract P if the degree reached 32".
constexpr uint64_t XPowerModP(unsigned n, uint64_t p) {
    uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (uint64_t{1} << 32)) {
            r ^= p;
        }
    }
    return r;
}

// floor(x^64 / P) by long division: the dividend's 65 bits enter one at a time from the top.
constexpr uint64_t BarrettQuotient(uint64_t p) {
    uint64_t quotient = 0;
    uint64_t remainder = 0;
    for (int bit = 64; bit >= 0; --bit) {
        remainder = (remainder << 1) | (bit == 64 ? 1 : 0);
        quotient <<= 1;
        if (remainder & (uint64_t{1} << 32)) {
            remainder ^= p;
            quotient |= 1;
        }
    }
    return quotient;
}

// The low `bits` bits of v in reverse order.
constexpr uint64_t Reflect(uint64_t v, unsigned bits) {
    uint64_t r = 0;
    for (unsigned i = 0; i < bits; ++i) {
        r |= ((v >> i) & 1) << (bits - 1 - i);
    }
    return r;
}

// refl64 of a remainder (degree below 32): its 32 coefficients in the operand's top half.
constexpr uint64_t Refl64(uint64_t remainder) {
    return Reflect(remainder, 32) << 32;
}

// The multiplier pair that moves an accumulator d bits along: for the low quadword (H) and
// for the high quadword (L), in that order, as a 128-bit register holds them.
struct FoldPair {
    uint64_t low;
    uint64_t high;
};

constexpr FoldPair FoldBy(unsigned d, uint64_t p) {
    return {Refl64(XPowerModP(d + 63, p)), Refl64(XPowerModP(d - 1, p))};
}

struct FoldConstants {
    FoldPair by128;   // one 16-byte chunk
    FoldPair by384;   // the lane distances of a 64-byte register: lane 0 ...
    FoldPair by256;   // ... lane 1 ...
    FoldPair by512;   // four 16-byte accumulators, or one 64-byte register
    FoldPair by2048;  // four 64-byte accumulators
    FoldPair by32;    // the final multiplication by x^32 of M * x^32 mod P
    uint64_t by0;     // refl64(x^63 mod P): replaces H*x^64 by a value below x^64 (d = 0)
    // Barrett division of a 64-bit reflected value S = S1*x^32 + S0: with the 33-bit
    // reflections of mu = floor(x^64/P) and of P, the quotient's reflection is the low half of
    // S1*mu (reflected), and S mod P = S0 + (q*P mod x^32) is the upper half of s ^ q*P.
    uint64_t barrettMu;
    uint64_t barrettP;
};

constexpr FoldConstants MakeFoldConstants(uint64_t p) {
    return {
        FoldBy(128, p),
        FoldBy(384, p),
        FoldBy(256, p),
        FoldBy(512, p),
        FoldBy(2048, p),
        FoldBy(32, p),
        Refl64(XPowerModP(63, p)),
        Reflect(BarrettQuotient(p), 33),
        Reflect(p, 33),
    };
}

// CRC32: x^32 + x^26 + x^23 + x^22 + x^16 + x^12 + x^11 + x^10 + x^8 + x^7 + x^5 + x^4 + x^2
// + x + 1. CRC16: x^16 + x^12 + x^5 + 1, moved into the top as described above.
inline constexpr uint64_t kCrc32Polynomial = 0x1'04C1'1DB7;
inline constexpr uint64_t kCrc16Polynomial = uint64_t{0x1'1021} << 16;

inline constexpr FoldConstants kCrc32Fold = MakeFoldConstants(kCrc32Polynomial);
inline constexpr FoldConstants kCrc16Fold = MakeFoldConstants(kCrc16Polynomial);

// The reflected polynomials are the byte-wise tables' reversed polynomials with the top term as
// an extra bit 0 (the 16-bit one's zero coefficients below x^16 reflect into the top bits).
static_assert(kCrc32Fold.barrettP == ((uint64_t{0xEDB88320} << 1) | 1));
static_assert(kCrc16Fold.barrettP == ((uint64_t{0x8408} << 1) | 1));

// Carry-less product of two values of up to 64 bits.
constexpr unsigned __int128 CarrylessMultiply(uint64_t a, uint64_t b) {
    unsigned __int128 product = 0;
    for (unsigned i = 0; i < 64; ++i) {
        if ((b >> i) & 1) {
            product ^= static_cast<unsigned __int128>(a) << i;
        }
    }
    return product;
}

// mu is the quotient of x^64 by P: mu * P differs from x^64 only below x^32.
constexpr bool IsBarrettQuotient(uint64_t mu, uint64_t p) {
    return (CarrylessMultiply(mu, p) >> 32) == (static_cast<unsigned __int128>(1) << 32);
}
static_assert(IsBarrettQuotient(BarrettQuotient(kCrc32Polynomial), kCrc32Polynomial));
static_assert(IsBarrettQuotient(BarrettQuotient(kCrc16Polynomial), kCrc16Polynomial));

}  // namespace sumworks::kernels::crcfold
