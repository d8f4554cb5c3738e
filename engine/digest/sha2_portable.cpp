// The reference SHA-256 and SHA-512 block transforms of FIPS 180-2: one algorithm over 32- or
// 64-bit words, differing only in their rotations, round count and constants.
#include <bit>

#include "kernels.h"
#include "sha2_constants.h"

namespace sumworks::kernels {

namespace {

// Sha2Reference reads everything that varies from this type; kConstants must hold at least kRounds
// entries, since round t indexes it directly.
struct Sha256Form {
    using Word = uint32_t;
    static constexpr int kRounds = 64;
    static constexpr const Word* kConstants = kSha256RoundConstants;
    static constexpr int kSigma0[3] = {7, 18, 3};  // two rotations, then a shift
    static constexpr int kSigma1[3] = {17, 19, 10};
    static constexpr int kSum0[3] = {2, 13, 22};  // three rotations
    static constexpr int kSum1[3] = {6, 11, 25};
};

struct Sha512Form {
    using Word = uint64_t;
    static constexpr int kRounds = 80;
    static constexpr const Word* kConstants = kSha512RoundConstants;
    static constexpr int kSigma0[3] = {1, 8, 7};
    static constexpr int kSigma1[3] = {19, 61, 6};
    static constexpr int kSum0[3] = {28, 34, 39};
    static constexpr int kSum1[3] = {14, 18, 41};
};

// The third amount shifts, so low bits fall off: with {7, 18, 3} and 32-bit words, x = 1 gives
// 2^25 ^ 2^14 ^ 0 = 0x02004000.
template <class Word>
Word SmallSigma(Word x, const int (&amounts)[3]) {
    return std::rotr(x, amounts[0]) ^ std::rotr(x, amounts[1]) ^ (x >> amounts[2]);
}

// All three rotate, so no bit is lost: with {2, 13, 22} and 32-bit words, x = 1 sets bits 30, 19
// and 10.
template <class Word>
Word BigSigma(Word x, const int (&amounts)[3]) {
    return std::rotr(x, amounts[0]) ^ std::rotr(x, amounts[1]) ^ std::rotr(x, amounts[2]);
}

template <class Form>
void Sha2Reference(typename Form::Word state[8], const uint8_t* blocks, size_t count) {
    using Word = typename Form::Word;
    // Sixteen words make a block: 64 bytes for 32-bit words, 128 for 64-bit ones.
    constexpr size_t kBlockSize = 16 * sizeof(Word);
    for (; count != 0; --count, blocks += kBlockSize) {
        Word w[Form::kRounds];
        for (int t = 0; t < 16; ++t) {
            Word word = 0;
            for (size_t byte = 0; byte < sizeof(Word); ++byte) {
                // Earlier bytes move up eight bits as each arrives, so the first ends up highest
                // whatever the host's byte order, and `blocks` needs no alignment.
                word = (word << 8) | blocks[sizeof(Word) * t + byte];
            }
            w[t] = word;
        }
        for (int t = 16; t < Form::kRounds; ++t) {
            // The nearest word read is w[t - 2], so a rising t finds every input ready; the
            // addition wraps at the word size.
            w[t] = w[t - 16] + SmallSigma(w[t - 15], Form::kSigma0) + w[t - 7] +
                   SmallSigma(w[t - 2], Form::kSigma1);
        }
        Word a = state[0], b = state[1], c = state[2], d = state[3];
        Word e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < Form::kRounds; ++t) {
            const Word choice = (e & f) ^ (~e & g);
            const Word t1 = h + BigSigma(e, Form::kSum1) + choice + Form::kConstants[t] + w[t];
            const Word majority = (a & b) ^ (a & c) ^ (b & c);
            const Word t2 = BigSigma(a, Form::kSum0) + majority;
            h = g;
            g = f;
            f = e;
            // e needs the old d, which the next line overwrites, so these two cannot swap.
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // `state` still holds the values from before the rounds; adding them in gives the next
        // block its starting point.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

}  // namespace

void Sha256Portable(uint32_t state[8], const uint8_t* blocks, size_t count) {
    Sha2Reference<Sha256Form>(state, blocks, count);
}

void Sha512Portable(uint64_t state[8], const uint8_t* blocks, size_t count) {
    Sha2Reference<Sha512Form>(state, blocks, count);
}

}  // namespace sumworks::kernels
