// BLAKE3's compression function on plain 32-bit words, and the many-input kernels that run it
// on one input after another.
#include <bit>
#include <cstring>

#include "blake3_constants.h"
#include "byte_order.h"
#include "kernels.h"

namespace sumworks::kernels {
namespace {

// a to d are indexes into v, so the caller picks a column or a diagonal. All additions wrap modulo
// 2^32, and each line uses the values the previous ones just wrote, so their order is fixed.
[[gnu::always_inline]] inline void Mix(uint32_t v[16], size_t a, size_t b, size_t c, size_t d,
                                       uint32_t x, uint32_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = std::rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = std::rotr(v[b] ^ v[c], 12);
    v[a] = v[a] + v[b] + y;
    v[d] = std::rotr(v[d] ^ v[a], 8);
    v[c] = v[c] + v[d];
    v[b] = std::rotr(v[b] ^ v[c], 7);
}

void StoreCv(const uint32_t cv[8], uint8_t* out) {
    for (size_t i = 0; i < 8; ++i) {
        StoreWord<uint32_t, std::endian::little>(cv[i], out + 4 * i);
    }
}

}  // namespace

// Always reads 64 bytes of block: a shorter one must come zero-padded, with its real byte count in
// length. out may be the same array as cv, as callers chaining blocks rely on, because cv is
// copied into v before out is written.
void Blake3Compress(const uint32_t cv[8], const uint8_t block[64], uint64_t counter,
                    uint32_t length, uint32_t flags, uint32_t out[8]) {
    uint32_t m[16];
    for (size_t i = 0; i < 16; ++i) {
        m[i] = LoadWord<uint32_t, std::endian::little>(block + 4 * i);
    }
    uint32_t v[16];
    std::memcpy(v, cv, 8 * sizeof(uint32_t));
    std::memcpy(v + 8, kBlake3Iv, 4 * sizeof(uint32_t));
    v[12] = static_cast<uint32_t>(counter);
    v[13] = static_cast<uint32_t>(counter >> 32);
    v[14] = length;
    v[15] = flags;
    // The message words stay in place and each round looks them up through its own row s. The
    // first four calls mix columns, the last four diagonals.
    for (const auto& s : kBlake3Schedule) {
        Mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
        Mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
        Mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
        Mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
        Mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
        Mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
        Mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
        Mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    for (size_t i = 0; i < 8; ++i) {
        out[i] = v[i] ^ v[i + 8];
    }
}

// Hashes whole chunks only and never sets the root flag, so a chunk that is an entire message must
// not come here.
void Blake3ChunksPortable(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs) {
    for (size_t c = 0; c < count; ++c) {
        uint32_t cv[8];
        std::memcpy(cv, kBlake3Iv, sizeof cv);
        const uint8_t* chunk = input + c * kBlake3ChunkSize;
        for (size_t b = 0; b < kBlake3BlocksPerChunk; ++b) {
            // With 16 blocks per chunk, block 0 gets flag 1, block 15 gets 2 and those between get
            // 0.
            const uint32_t flags = (b == 0 ? kBlake3ChunkStart : 0) |
                                   (b == kBlake3BlocksPerChunk - 1 ? kBlake3ChunkEnd : 0);
            Blake3Compress(cv, chunk + b * kBlake3BlockSize, counter + c, kBlake3BlockSize, flags,
                           cv);
        }
        StoreCv(cv, cvs + c * kBlake3CvSize);
    }
}

// Working in place needs ascending order: parent 1 writes bytes 32 to 63, which parent 0 has
// already read, and reads from byte 64 on.
void Blake3ParentsPortable(const uint8_t* input, size_t count, uint8_t* cvs) {
    for (size_t p = 0; p < count; ++p) {
        uint32_t cv[8];
        // The block is read whole before the value is written: cvs may overlap it.
        Blake3Compress(kBlake3Iv, input + p * kBlake3BlockSize, 0, kBlake3BlockSize, kBlake3Parent,
                       cv);
        StoreCv(cv, cvs + p * kBlake3CvSize);
    }
}

}  // namespace sumworks::kernels
