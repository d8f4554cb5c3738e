// BLAKE3 on eight lanes of 256-bit registers (AVX2).
#include <immintrin.h>

#include "blake3_lanes.h"
#include "digest/kernels.h"

namespace sumworks::kernels {
namespace {

// The lane operations that the templates in blake3_lanes.h call, for eight inputs at a time. One
// 8x8 transpose serves both ends: message words going in and chaining values coming out.
struct Avx2 {
    using Reg = __m256i;
    static constexpr size_t kLanes = 8;

    static Reg Set1(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    // The address must be 32-byte aligned or the load faults; Chunks aligns its counter arrays to
    // 64.
    static Reg LoadAligned(const uint32_t* p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Reg Add(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    // A rotation by whole bytes is one shuffle: 0x44332211 becomes 0x22114433.
    static Reg Rot16(Reg x) {
        return _mm256_shuffle_epi8(
            x, _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6,
                                7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
    }
    // AVX2 has no 32-bit rotate, and 12 is not a whole number of bytes, so two shifts fill
    // disjoint bits (12 + 20 = 32) and OR joins them.
    static Reg Rot12(Reg x) {
        return _mm256_or_si256(_mm256_srli_epi32(x, 12), _mm256_slli_epi32(x, 20));
    }
    static Reg Rot8(Reg x) {
        return _mm256_shuffle_epi8(
            x, _mm256_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12, 1, 2, 3, 0, 5,
                                6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12));
    }
    static Reg Rot7(Reg x) {
        return _mm256_or_si256(_mm256_srli_epi32(x, 7), _mm256_slli_epi32(x, 25));
    }

    // Rows become columns: out[w] holds word w of in[0..7]. Its own inverse.
    static void Transpose(const Reg in[8], Reg out[8]) {
        Reg u[8];
        for (size_t g = 0; g < 2; ++g) {
            const Reg* r = in + 4 * g;
            const Reg t0 = _mm256_unpacklo_epi32(r[0], r[1]);
            const Reg t1 = _mm256_unpackhi_epi32(r[0], r[1]);
            const Reg t2 = _mm256_unpacklo_epi32(r[2], r[3]);
            const Reg t3 = _mm256_unpackhi_epi32(r[2], r[3]);
            // Within each 128-bit half: words k and k + 4 of the four rows.
            u[4 * g + 0] = _mm256_unpacklo_epi64(t0, t2);
            u[4 * g + 1] = _mm256_unpackhi_epi64(t0, t2);
            u[4 * g + 2] = _mm256_unpacklo_epi64(t1, t3);
            u[4 * g + 3] = _mm256_unpackhi_epi64(t1, t3);
        }
        for (size_t k = 0; k < 4; ++k) {
            // For k = 1 the low halves of u[1] and u[5] hold word 1 of rows 0-3 and 4-7, which
            // 0x20 joins into out[1]; 0x31 joins the high halves, word 5, into out[5].
            out[k] = _mm256_permute2x128_si256(u[k], u[4 + k], 0x20);
            out[k + 4] = _mm256_permute2x128_si256(u[k], u[4 + k], 0x31);
        }
    }

    // A 64-byte block is two registers wide, so each half gets its own transpose: the first fills
    // m[0..7], the second m[8..15].
    static void LoadLanes(const uint8_t* const lanes[], size_t offset, Reg m[16]) {
        for (size_t g = 0; g < 2; ++g) {
            Reg rows[8];
            for (size_t l = 0; l < 8; ++l) {
                rows[l] = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(lanes[l] + offset + 32 * g));
            }
            Transpose(rows, m + 8 * g);
        }
    }

    // Lanes from `count` on are not written, so a partly filled batch stays within its output.
    // `count` must not exceed 8.
    static void StoreLanes(const Reg h[8], uint8_t* out, size_t count) {
        Reg rows[8];
        Transpose(h, rows);
        for (size_t l = 0; l < count; ++l) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * l), rows[l]);
        }
    }
};

}  // namespace

// Input i is hashed with counter + i. Ten chunks run as batches of 8 and 2.
void Blake3ChunksAvx2(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs) {
    blake3_lanes::Chunks<Avx2>(input, count, counter, cvs);
}

void Blake3ParentsAvx2(const uint8_t* input, size_t count, uint8_t* cvs) {
    blake3_lanes::Parents<Avx2>(input, count, cvs);
}

}  // namespace sumworks::kernels
