// BLAKE3 on sixteen lanes of 512-bit registers (AVX-512F, with its rotates).
#include <immintrin.h>

#include "blake3_lanes.h"
#include "digest/kernels.h"

namespace sumworks::kernels {
namespace {

// The sixteen-lane counterpart of the AVX2 operations. A register holds a whole 64-byte block, so
// loading takes one transpose, while the 32-byte chaining values fill only half a register and
// need padding on the way out.
struct Avx512 {
    using Reg = __m512i;
    static constexpr size_t kLanes = 16;

    static Reg Set1(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
    // Needs 64-byte alignment, which is why Chunks declares its counter arrays alignas(64).
    static Reg LoadAligned(const uint32_t* p) { return _mm512_load_si512(p); }
    static Reg Add(Reg a, Reg b) { return _mm512_add_epi32(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
    static Reg Rot16(Reg x) { return _mm512_ror_epi32(x, 16); }
    static Reg Rot12(Reg x) { return _mm512_ror_epi32(x, 12); }
    static Reg Rot8(Reg x) { return _mm512_ror_epi32(x, 8); }
    static Reg Rot7(Reg x) { return _mm512_ror_epi32(x, 7); }

    // Rows become columns: out[w] holds word w of in[0..15]. First 4x4 transposes inside each
    // 128-bit lane of four rows, then a 4x4 transpose of the 128-bit lanes themselves.
    static void Transpose(const Reg in[16], Reg out[16]) {
        // After the first loop, 128-bit lane j of x[g][k] holds word 4j + k of rows 4g to 4g + 3.
        Reg x[4][4];
        for (size_t g = 0; g < 4; ++g) {
            const Reg* r = in + 4 * g;
            const Reg t0 = _mm512_unpacklo_epi32(r[0], r[1]);
            const Reg t1 = _mm512_unpackhi_epi32(r[0], r[1]);
            const Reg t2 = _mm512_unpacklo_epi32(r[2], r[3]);
            const Reg t3 = _mm512_unpackhi_epi32(r[2], r[3]);
            x[g][0] = _mm512_unpacklo_epi64(t0, t2);
            x[g][1] = _mm512_unpackhi_epi64(t0, t2);
            x[g][2] = _mm512_unpacklo_epi64(t1, t3);
            x[g][3] = _mm512_unpackhi_epi64(t1, t3);
        }
        for (size_t k = 0; k < 4; ++k) {
            // y0 and y2 gather 128-bit lanes 0 and 1 of the four row groups, y1 and y3 lanes 2 and
            // 3. The last shuffles then pick the even or odd positions: for k = 1, out[1], out[5],
            // out[9] and out[13] receive words 1, 5, 9 and 13 of all sixteen rows.
            const Reg y0 = _mm512_shuffle_i32x4(x[0][k], x[1][k], _MM_SHUFFLE(1, 0, 1, 0));
            const Reg y1 = _mm512_shuffle_i32x4(x[0][k], x[1][k], _MM_SHUFFLE(3, 2, 3, 2));
            const Reg y2 = _mm512_shuffle_i32x4(x[2][k], x[3][k], _MM_SHUFFLE(1, 0, 1, 0));
            const Reg y3 = _mm512_shuffle_i32x4(x[2][k], x[3][k], _MM_SHUFFLE(3, 2, 3, 2));
            out[k] = _mm512_shuffle_i32x4(y0, y2, _MM_SHUFFLE(2, 0, 2, 0));
            out[4 + k] = _mm512_shuffle_i32x4(y0, y2, _MM_SHUFFLE(3, 1, 3, 1));
            out[8 + k] = _mm512_shuffle_i32x4(y1, y3, _MM_SHUFFLE(2, 0, 2, 0));
            out[12 + k] = _mm512_shuffle_i32x4(y1, y3, _MM_SHUFFLE(3, 1, 3, 1));
        }
    }

    static void LoadLanes(const uint8_t* const lanes[], size_t offset, Reg m[16]) {
        Reg rows[16];
        for (size_t l = 0; l < 16; ++l) {
            rows[l] = _mm512_loadu_si512(lanes[l] + offset);
        }
        Transpose(rows, m);
    }

    static void StoreLanes(const Reg h[8], uint8_t* out, size_t count) {
        Reg words[16];
        for (size_t i = 0; i < 8; ++i) {
            words[i] = h[i];
            // Zero rows make the input square for Transpose, so each result row is eight chaining
            // words followed by eight zeros.
            words[i + 8] = _mm512_setzero_si512();
        }
        Reg rows[16];
        Transpose(words, rows);
        for (size_t l = 0; l < count; ++l) {
            // The mask stores only the low eight words. A full 64-byte store would run 32 bytes
            // past the last lane's slot.
            _mm512_mask_storeu_epi32(out + 32 * l, 0x00FF, rows[l]);
        }
    }
};

}  // namespace

// Twenty chunks run as batches of 16 and 4; the second batch still computes sixteen lanes but
// stores four.
void Blake3ChunksAvx512(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs) {
    blake3_lanes::Chunks<Avx512>(input, count, counter, cvs);
}

void Blake3ParentsAvx512(const uint8_t* input, size_t count, uint8_t* cvs) {
    blake3_lanes::Parents<Avx512>(input, count, cvs);
}

}  // namespace sumworks::kernels
