// SHA-1 block transform on the SHA extensions (SHA-NI), with SSSE3 for the byte order, for one
// stream or several interleaved on one core.
//
// The SHA extensions do SHA-1 four rounds at a time in one 128-bit register:
//  - SHA1RNDS4 runs four rounds on the working words A, B, C, D (A in the highest lane), given
//    the four message words with the fifth working word E already added to the first; its
//    immediate picks the round function and constant of rounds 0-19, 20-39, 40-59 or 60-79.
//  - SHA1NEXTE yields that E for the next four rounds: after four rounds E is A of four rounds
//    earlier rotated left by 30, so it takes the A, B, C, D saved before the previous
//    SHA1RNDS4 and adds rotl(A, 30) to the first of the next message words.
//  - SHA1MSG1 and SHA1MSG2 extend the message schedule four words at a time:
//    w[t] = rotl(w[t-3] ^ w[t-8] ^ w[t-14] ^ w[t-16], 1) for t = i .. i+3 is
//    SHA1MSG2(SHA1MSG1(w[i-16..], w[i-12..]) ^ w[i-8..], w[i-4..]); MSG2 handles w[i+3]'s
//    dependence on w[i], produced by the same instruction.
// One block is 20 SHA1RNDS4 in a chain; the schedule runs alongside it, off the chain. A
// second message's chain, interleaved with the first, fills the wait between the links.
// Every vector holds its four words with the earliest in the highest lane, as the
// instructions expect; the block's big-endian words are reversed into that order on load.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

// Internal linkage: only the files built with the SHA extensions include this.
namespace sumworks::kernels {
namespace {

// A stream's state as the instructions want it: A..D with A on top, E in the top lane.
struct Sha1Registers {
    __m128i abcd;
    __m128i e;
};

inline Sha1Registers LoadSha1State(const uint32_t state[5]) {
    // state[0..3] is H0 H1 H2 H3 in the low-to-high lanes; reverse it to put H0 (A) on top.
    return {_mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)),
                              _MM_SHUFFLE(0, 1, 2, 3)),
            _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0)};
}

inline void StoreSha1State(const Sha1Registers& r, uint32_t state[5]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state),
                     _mm_shuffle_epi32(r.abcd, _MM_SHUFFLE(0, 1, 2, 3)));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(r.e, 3));
}

// `count` blocks of each of N streams, the streams' rounds interleaved group by group.
template <size_t N>
[[gnu::always_inline]] inline void Sha1ShaNiStreams(Sha1Registers (&r)[N],
                                                    const uint8_t* const (&blocks)[N],
                                                    size_t count) {
    // Reverses all 16 bytes: byte-swaps each big-endian word and puts word 0 in the top lane.
    const __m128i reverseBytes = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (size_t offset = 0; count != 0; --count, offset += 64) {
        Sha1Registers start[N];
        // The last 16 schedule words, four to a register: w[s][g % 4] holds words 4g .. 4g+3.
        __m128i w[N][4];
        // A..D before the last group, which SHA1NEXTE turns into this group's E.
        __m128i previous[N];
#pragma GCC unroll 4
        for (size_t s = 0; s < N; ++s) {
            start[s] = r[s];
            previous[s] = r[s].abcd;
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                const auto* p = reinterpret_cast<const __m128i*>(blocks[s] + offset + 16 * i);
                w[s][i] = _mm_shuffle_epi8(_mm_loadu_si128(p), reverseBytes);
            }
        }

        // Rounds 4G .. 4G+3 of every stream.
        auto group = [&]<int G>(std::integral_constant<int, G>) __attribute__((always_inline)) {
#pragma GCC unroll 4
            for (size_t s = 0; s < N; ++s) {
                if constexpr (G >= 4) {
                    __m128i& next = w[s][G % 4];  // words 4(G-4) .. +3, replaced by 4G .. 4G+3
                    next = _mm_sha1msg1_epu32(next, w[s][(G + 1) % 4]);
                    next = _mm_xor_si128(next, w[s][(G + 2) % 4]);
                    next = _mm_sha1msg2_epu32(next, w[s][(G + 3) % 4]);
                }
                const __m128i wordsWithE = G == 0 ? _mm_add_epi32(r[s].e, w[s][0])
                                                  : _mm_sha1nexte_epu32(previous[s], w[s][G % 4]);
                previous[s] = r[s].abcd;
                r[s].abcd = _mm_sha1rnds4_epu32(r[s].abcd, wordsWithE, G / 5);
            }
        };
        [&]<int... G>(std::integer_sequence<int, G...>) __attribute__((always_inline)) {
            (group(std::integral_constant<int, G>{}), ...);
        }
        (std::make_integer_sequence<int, 20>{});

#pragma GCC unroll 4
        for (size_t s = 0; s < N; ++s) {
            // E after 80 rounds is rotl(A, 30) of the state before the last group; add the old E.
            r[s].e = _mm_sha1nexte_epu32(previous[s], start[s].e);
            r[s].abcd = _mm_add_epi32(r[s].abcd, start[s].abcd);
        }
    }
}

// The SHA extensions' form of SHA-1 for InterleavedLanes (shani_lanes.h).
struct Sha1ShaNiForm {
    using Registers = Sha1Registers;
    static Registers Load(const uint32_t* state) { return LoadSha1State(state); }
    static void Store(const Registers& r, uint32_t* state) { StoreSha1State(r, state); }
    template <size_t N>
    static void Streams(Registers (&r)[N], const uint8_t* const (&blocks)[N], size_t count) {
        Sha1ShaNiStreams(r, blocks, count);
    }
};

}  // namespace
}  // namespace sumworks::kernels
