// SHA-256 block transform on the SHA extensions (SHA-NI), for one stream or several
// interleaved on one core.
//
// SHA256RNDS2 performs two whole rounds in one instruction, and SHA256MSG1/SHA256MSG2
// compute four message-schedule words with the σ0 and σ1 functions done in hardware. A block
// then costs 32 round instructions and 24 schedule instructions instead of several hundred
// scalar operations.
//
// The instructions want the eight state words in two registers grouped as A,B,E,F and
// C,D,G,H, the first-named word in the highest lane: ABEF = {F, E, B, A} from lane 0 up.
// The state is regrouped once on the way in and once on the way out, not per block.
//
// SHA256RNDS2(cdgh, abef, wk) takes the round inputs W[t] + K[t] and W[t+1] + K[t+1] from
// lanes 0 and 1 of wk and returns the new A,B,E,F; the new C,D,G,H are the old A,B,E,F.
// So the two registers swap roles after every instruction, and four rounds are two calls,
// the second fed the upper half of the same four-word sum.
//
// One stream is a single chain of SHA256RNDS2, each waiting for the last; the unit can
// start a new one before the previous one is done, so a second message's chain, interleaved
// with the first, runs almost for free.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "digest/sha2_constants.h"

// Internal linkage: only the files built with the SHA extensions include this.
namespace sumworks::kernels {
namespace {

// W[t..t+3] from the four preceding groups: W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16].
// MSG1 adds σ0(W[t-15..t-12]) to W[t-16..t-13]; the W[t-7..t-4] term straddles two groups,
// so it is cut out of them with PALIGNR; MSG2 adds σ1 of the two newest words, including
// those it computes itself for the upper lanes.
inline __m128i NextWords(__m128i w16, __m128i w12, __m128i w8, __m128i w4) {
    const __m128i partial =
        _mm_add_epi32(_mm_sha256msg1_epu32(w16, w12), _mm_alignr_epi8(w4, w8, 4));
    return _mm_sha256msg2_epu32(partial, w4);
}

// A stream's state in the order the instructions want.
struct Sha256Registers {
    __m128i abef;
    __m128i cdgh;
};

inline Sha256Registers LoadSha256State(const uint32_t state[8]) {
    // {A,B,C,D} and {E,F,G,H} (lane 0 first) regrouped as {F,E,B,A} and {H,G,D,C}.
    const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xB1);  // {B,A,D,C}
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B);  // {H,G,F,E}
    return {_mm_alignr_epi8(badc, hgfe, 8),              // {F,E,B,A}
            _mm_blend_epi16(hgfe, badc, 0xF0)};          // {H,G,D,C}
}

inline void StoreSha256State(const Sha256Registers& r, uint32_t state[8]) {
    // Back from {F,E,B,A} and {H,G,D,C} to {A,B,C,D} and {E,F,G,H}.
    const __m128i feba = _mm_shuffle_epi32(r.abef, 0x1B);  // {A,B,E,F}
    const __m128i dchg = _mm_shuffle_epi32(r.cdgh, 0xB1);  // {G,H,C,D}
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// `count` blocks of each of N streams, the streams' rounds interleaved group by group.
template <size_t N>
[[gnu::always_inline]] inline void Sha256ShaNiStreams(Sha256Registers (&r)[N],
                                                      const uint8_t* const (&blocks)[N],
                                                      size_t count) {
    // Reverses the bytes of each 32-bit lane: block words are big-endian.
    const __m128i byteSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    for (size_t offset = 0; count != 0; --count, offset += 64) {
        Sha256Registers saved[N];
        // The schedule rolls through four registers of four words each per stream.
        __m128i w[N][4];
#pragma GCC unroll 4
        for (size_t s = 0; s < N; ++s) {
            saved[s] = r[s];
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                const __m128i raw =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks[s] + offset + 16 * i));
                w[s][i] = _mm_shuffle_epi8(raw, byteSwap);
            }
        }
        // Groups unrolled at compile time, so that each stream's schedule stays in registers;
        // within a group the streams' round instructions alternate one by one.
        auto group = [&]<int G>(std::integral_constant<int, G>) __attribute__((always_inline)) {
            const __m128i roundConstants =
                _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * G));
            __m128i wk[N];
#pragma GCC unroll 4
            for (size_t s = 0; s < N; ++s) {
                if constexpr (G >= 4) {
                    w[s][G % 4] = NextWords(w[s][G % 4], w[s][(G + 1) % 4], w[s][(G + 2) % 4],
                                            w[s][(G + 3) % 4]);
                }
                wk[s] = _mm_add_epi32(w[s][G % 4], roundConstants);
            }
#pragma GCC unroll 4
            for (size_t s = 0; s < N; ++s) {
                r[s].cdgh = _mm_sha256rnds2_epu32(r[s].cdgh, r[s].abef, wk[s]);
            }
#pragma GCC unroll 4
            for (size_t s = 0; s < N; ++s) {
                // Upper two sums into the lower lanes for the next two rounds.
                r[s].abef =
                    _mm_sha256rnds2_epu32(r[s].abef, r[s].cdgh, _mm_shuffle_epi32(wk[s], 0x0E));
            }
        };
        [&]<int... G>(std::integer_sequence<int, G...>) __attribute__((always_inline)) {
            (group(std::integral_constant<int, G>{}), ...);
        }
        (std::make_integer_sequence<int, 16>{});
#pragma GCC unroll 4
        for (size_t s = 0; s < N; ++s) {
            r[s].abef = _mm_add_epi32(r[s].abef, saved[s].abef);
            r[s].cdgh = _mm_add_epi32(r[s].cdgh, saved[s].cdgh);
        }
    }
}

// The SHA extensions' form of SHA-256 for InterleavedLanes (shani_lanes.h).
struct Sha256ShaNiForm {
    using Registers = Sha256Registers;
    static Registers Load(const uint32_t* state) { return LoadSha256State(state); }
    static void Store(const Registers& r, uint32_t* state) { StoreSha256State(r, state); }
    template <size_t N>
    static void Streams(Registers (&r)[N], const uint8_t* const (&blocks)[N], size_t count) {
        Sha256ShaNiStreams(r, blocks, count);
    }
};

}  // namespace
}  // namespace sumworks::kernels
