// The BLAKE2b compression function of RFC 7693 in plain C++, for any CPU: the G function on
// sixteen working words, eight G per round, twelve rounds.
//
// The rounds are unrolled at compile time, so every message-word index of the schedule is a
// constant and the working words can live in registers instead of an indexed array.
#include <bit>
#include <utility>

#include "blake2b_constants.h"
#include "byte_order.h"
#include "kernels.h"

namespace sumworks::kernels {
namespace {

// G: mixes the message words x and y into the working words a, b, c, d.
[[gnu::always_inline]] inline void Mix(uint64_t& a, uint64_t& b, uint64_t& c, uint64_t& d,
                                       uint64_t x, uint64_t y) {
    a = a + b + x;
    d = std::rotr(d ^ a, 32);
    c = c + d;
    b = std::rotr(b ^ c, 24);
    a = a + b + y;
    d = std::rotr(d ^ a, 16);
    c = c + d;
    b = std::rotr(b ^ c, 63);
}

// One round: G on the four columns of the 4x4 word matrix, then on its four diagonals.
template <size_t Round>
[[gnu::always_inline]] inline void MixRound(uint64_t (&v)[16], const uint64_t (&m)[16]) {
    constexpr const uint8_t(&s)[16] = kBlake2bSchedule[Round % 10];
    Mix(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
    Mix(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
    Mix(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
    Mix(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
    Mix(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
    Mix(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
    Mix(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
    Mix(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
}

template <size_t... Rounds>
[[gnu::always_inline]] inline void MixRounds(uint64_t (&v)[16], const uint64_t (&m)[16],
                                             std::index_sequence<Rounds...>) {
    (MixRound<Rounds>(v, m), ...);
}

}  // namespace

void Blake2bPortable(uint64_t state[8], uint64_t counter[2], const uint8_t* blocks, size_t count,
                     uint32_t length, bool last) {
    // The counter in locals: stores to `state` would otherwise make the compiler reload it.
    uint64_t low = counter[0];
    uint64_t high = counter[1];
    const uint64_t finalFlag = last ? ~uint64_t{0} : 0;
    for (; count != 0; --count, blocks += kBlake2bBlockSize) {
        AdvanceBlake2bCounter(low, high, length);
        uint64_t m[16];
        for (size_t i = 0; i < 16; ++i) {
            m[i] = LoadWord<uint64_t, std::endian::little>(blocks + 8 * i);
        }
        // The working words: the state, then the initialisation vector with the counter and
        // the final flag XORed into words 12 to 14.
        uint64_t v[16];
        for (size_t i = 0; i < 8; ++i) {
            v[i] = state[i];
            v[i + 8] = kBlake2bIv[i];
        }
        v[12] ^= low;
        v[13] ^= high;
        v[14] ^= finalFlag;
        MixRounds(v, m, std::make_index_sequence<kBlake2bRounds>{});
        for (size_t i = 0; i < 8; ++i) {
            state[i] ^= v[i] ^ v[i + 8];
        }
    }
    counter[0] = low;
    counter[1] = high;
}

}  // namespace sumworks::kernels
