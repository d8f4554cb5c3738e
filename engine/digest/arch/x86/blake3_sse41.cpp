// BLAKE3 on four lanes of 128-bit registers (SSE4.1, SSSE3's byte shuffles for the rotates
// by 16 and 8).
#include <immintrin.h>

#include "blake3_lanes.h"
#include "digest/kernels.h"

namespace sumworks::kernels {
namespace {

// Supplies the register operations with which the shared BLAKE3 lane templates are instantiated,
// one input per 32-bit lane. Loading transposes message words so that a register holds the same
// word of four inputs, and storing transposes the results back into one run of bytes per input.
// The struct keeps no state, and the two exported functions just forward their arguments.
struct Sse41 {
    using Reg = __m128i;
    static constexpr size_t kLanes = 4;

    static Reg Set1(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    // p must be 16-byte aligned, otherwise this load can fault.
    static Reg LoadAligned(const uint32_t* p) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Reg Add(Reg a, Reg b) { return _mm_add_epi32(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
    static Reg Rot16(Reg x) {
        // Each index names the source byte for that position, low byte first: 0x11223344 becomes
        // 0x33441122.
        return _mm_shuffle_epi8(
            x, _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
    }
    static Reg Rot12(Reg x) { return _mm_or_si128(_mm_srli_epi32(x, 12), _mm_slli_epi32(x, 20)); }
    static Reg Rot8(Reg x) {
        // A right rotate: 0x11223344 becomes 0x44112233.
        return _mm_shuffle_epi8(
            x, _mm_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12));
    }
    static Reg Rot7(Reg x) { return _mm_or_si128(_mm_srli_epi32(x, 7), _mm_slli_epi32(x, 25)); }

    // Rows become columns: out[w] holds word w of in[0..3].
    static void Transpose(const Reg in[4], Reg out[4]) {
        const Reg t0 = _mm_unpacklo_epi32(in[0], in[1]);
        const Reg t1 = _mm_unpackhi_epi32(in[0], in[1]);
        const Reg t2 = _mm_unpacklo_epi32(in[2], in[3]);
        const Reg t3 = _mm_unpackhi_epi32(in[2], in[3]);
        // With rows a to d, t0 is a0 b0 a1 b1 and t2 is c0 d0 c1 d1, so their low halves join to
        // a0 b0 c0 d0.
        out[0] = _mm_unpacklo_epi64(t0, t2);
        out[1] = _mm_unpackhi_epi64(t0, t2);
        out[2] = _mm_unpacklo_epi64(t1, t3);
        out[3] = _mm_unpackhi_epi64(t1, t3);
    }

    // Reads 64 unaligned bytes at offset from all four lanes; pass g fills m[4g] to m[4g+3].
    static void LoadLanes(const uint8_t* const lanes[], size_t offset, Reg m[16]) {
        for (size_t g = 0; g < 4; ++g) {
            Reg rows[4];
            for (size_t l = 0; l < 4; ++l) {
                rows[l] =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes[l] + offset + 16 * g));
            }
            Transpose(rows, m + 4 * g);
        }
    }

    static void StoreLanes(const Reg h[8], uint8_t* out, size_t count) {
        Reg low[4];
        Reg high[4];
        Transpose(h, low);
        Transpose(h + 4, high);
        // count may be at most 4; lanes beyond it are computed but not written, so out needs only
        // 32 * count bytes.
        for (size_t l = 0; l < count; ++l) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * l), low[l]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * l + 16), high[l]);
        }
    }
};

}  // namespace

void Blake3ChunksSse41(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs) {
    blake3_lanes::Chunks<Sse41>(input, count, counter, cvs);
}

// Takes no counter because BLAKE3 compresses parent nodes with counter 0.
void Blake3ParentsSse41(const uint8_t* input, size_t count, uint8_t* cvs) {
    blake3_lanes::Parents<Sse41>(input, count, cvs);
}

}  // namespace sumworks::kernels
