// SHA-1 block transform on the SHA extensions (SHA-NI), with SSSE3 for the byte order.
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
// One block is 20 SHA1RNDS4 in a chain; the schedule runs alongside it, off the chain.
// Every vector holds its four words with the earliest in the highest lane, as the
// instructions expect; the block's big-endian words are reversed into that order on load.
#include <immintrin.h>

#include <utility>

#include "digest/kernels.h"

namespace sumworks::kernels {

void Sha1ShaNi(uint32_t state[5], const uint8_t* blocks, size_t count) {
    // Reverses all 16 bytes: byte-swaps each big-endian word and puts word 0 in the top lane.
    const __m128i reverseBytes = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // state[0..3] is H0 H1 H2 H3 in the low-to-high lanes; reverse it to put H0 (A) on top.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)),
                                     _MM_SHUFFLE(0, 1, 2, 3));
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; count != 0; --count, blocks += 64) {
        const __m128i abcdStart = abcd;
        const __m128i eStart = e;

        // The last 16 schedule words, four to a register: w[g % 4] holds words 4g .. 4g+3.
        __m128i w[4];
        for (int i = 0; i < 4; ++i) {
            const auto* p = reinterpret_cast<const __m128i*>(blocks + 16 * i);
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(p), reverseBytes);
        }

        // Rounds 4g .. 4g+3. `previous` is A..D before the last group, which SHA1NEXTE turns
        // into this group's E.
        __m128i previous = abcd;
        auto group = [&]<int G>(std::integral_constant<int, G>) {
            if constexpr (G >= 4) {
                __m128i& next = w[G % 4];  // words 4(G-4) .. 4(G-4)+3, replaced by 4G .. 4G+3
                next = _mm_sha1msg1_epu32(next, w[(G + 1) % 4]);
                next = _mm_xor_si128(next, w[(G + 2) % 4]);
                next = _mm_sha1msg2_epu32(next, w[(G + 3) % 4]);
            }
            const __m128i wordsWithE =
                G == 0 ? _mm_add_epi32(e, w[0]) : _mm_sha1nexte_epu32(previous, w[G % 4]);
            previous = abcd;
            abcd = _mm_sha1rnds4_epu32(abcd, wordsWithE, G / 5);
        };
        [&]<int... G>(std::integer_sequence<int, G...>) {
            (group(std::integral_constant<int, G>{}), ...);
        }
        (std::make_integer_sequence<int, 20>{});

        // E after 80 rounds is rotl(A, 30) of the state before the last group; add the old E.
        e = _mm_sha1nexte_epu32(previous, eStart);
        abcd = _mm_add_epi32(abcd, abcdStart);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state),
                     _mm_shuffle_epi32(abcd, _MM_SHUFFLE(0, 1, 2, 3)));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace sumworks::kernels
