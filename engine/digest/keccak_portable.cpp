// Keccak-f[1600] in its reference form: the steps theta, rho, pi, chi and iota one after
// another over the 5 x 5 lane array, as the standard writes them. The other Keccak kernels are
// checked against this one.
#include <bit>

#include "byte_order.h"
#include "kernels.h"

namespace sumworks::kernels {
namespace {

// Lane (x, y) is state[x + 5 * y].
constexpr int kRotation[25] = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                               25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

constexpr uint64_t kRoundConstant[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000,
    0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A,
    0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008};

void Permute(uint64_t a[25]) {
    for (uint64_t roundConstant : kRoundConstant) {
        uint64_t c[5];
        for (int x = 0; x < 5; ++x) {
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        }
        for (int x = 0; x < 5; ++x) {
            const uint64_t d = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
            for (int y = 0; y < 5; ++y) {
                a[x + 5 * y] ^= d;
            }
        }
        // rho and pi: lane (x, y) rotated moves to (y, 2x + 3y).
        uint64_t b[25];
        for (int x = 0; x < 5; ++x) {
            for (int y = 0; y < 5; ++y) {
                b[y + 5 * ((2 * x + 3 * y) % 5)] = std::rotl(a[x + 5 * y], kRotation[x + 5 * y]);
            }
        }
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                a[x + 5 * y] = b[x + 5 * y] ^ (~b[(x + 1) % 5 + 5 * y] & b[(x + 2) % 5 + 5 * y]);
            }
        }
        a[0] ^= roundConstant;
    }
}

}  // namespace

void KeccakPortable(uint64_t state[25], const uint8_t* blocks, size_t count, size_t rate) {
    for (; count != 0; --count, blocks += rate) {
        for (size_t i = 0; i < rate / 8; ++i) {
            state[i] ^= LoadWord<uint64_t, std::endian::little>(blocks + 8 * i);
        }
        Permute(state);
    }
}

}  // namespace sumworks::kernels
