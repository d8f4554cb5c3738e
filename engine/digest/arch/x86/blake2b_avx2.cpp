// BLAKE2b on 256-bit AVX2 vectors (the method is in blake2b_vector.h). AVX2 has no vector
// rotate: 32 bits is a swap of the lane's halves, 24 and 16 bits are byte shuffles, and 63
// bits (one to the left) is the word doubled XOR its top bit shifted down.
#include "blake2b_vector.h"
#include "digest/kernels.h"

namespace sumworks::kernels {
namespace {

// The message words of a block as the AVX2 rounds take them: each vector of four words is
// built when needed, from broadcast loads and blends.
class LoadedWords {
public:
    explicit LoadedWords(const uint8_t* block) : block_(block) {}

    // Every round loads its words afresh. Left to itself the compiler keeps all sixteen
    // broadcasts in registers for the whole block, and with sixteen vector registers in all
    // that costs spills in the middle of the rounds.
    void NewRound() { __asm__ volatile("" : "+r"(block_)); }

    // The vector {w0, w1, w2, w3}, lane 0 first.
    template <int W0, int W1, int W2, int W3>
    [[gnu::always_inline]] __m256i Lanes() const {
        const __m256i low = _mm256_blend_epi32(Broadcast(block_, W0), Broadcast(block_, W1), 0x0C);
        const __m256i high = _mm256_blend_epi32(Broadcast(block_, W2), Broadcast(block_, W3), 0xC0);
        return _mm256_blend_epi32(low, high, 0xF0);
    }

private:
    const uint8_t* block_;
};

struct Avx2 {
    using Words = LoadedWords;

    static __m256i By32(__m256i x) { return _mm256_shuffle_epi32(x, 0xB1); }
    static __m256i By24(__m256i x) {
        // Byte i of each word takes byte i + 3 (mod 8).
        const __m256i order =
            _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4, 5, 6, 7, 0,
                             1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
        return _mm256_shuffle_epi8(x, order);
    }
    static __m256i By16(__m256i x) {
        const __m256i order =
            _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3, 4, 5, 6, 7,
                             0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
        return _mm256_shuffle_epi8(x, order);
    }
    static __m256i By63(__m256i x) {
        return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
    }
};

}  // namespace

void Blake2bAvx2(uint64_t state[8], uint64_t counter[2], const uint8_t* blocks, size_t count,
                 uint32_t length, bool last) {
    Blake2bVectorBlocks<Avx2>(state, counter, blocks, count, length, last);
}

}  // namespace sumworks::kernels
