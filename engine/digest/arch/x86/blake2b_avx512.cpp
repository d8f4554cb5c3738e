// BLAKE2b on 256-bit vectors with AVX-512VL (the method is in blake2b_vector.h). Against the
// AVX2 kernel: every rotation of G is one VPRORQ, which shortens the rotation by 63 by a step
// and moves the others off the shuffle port the lane permutes need; and the sixteen extra
// registers hold the message words for the whole block, so a round loads nothing. Fewer
// instructions in all: where the kernel shares its core with another thread, that is most of
// its lead.
#include "blake2b_vector.h"
#include "digest/kernels.h"

namespace sumworks::kernels {
namespace {

// All sixteen message words broadcast once per block, kept in the upper sixteen registers that
// only EVEX-encoded instructions reach, and merged into each vector of four with masked blends.
class BroadcastWords {
public:
    explicit BroadcastWords(const uint8_t* block)
        : BroadcastWords(block, std::make_integer_sequence<int, 16>{}) {}

    void NewRound() {}

    template <int W0, int W1, int W2, int W3>
    [[gnu::always_inline]] __m256i Lanes() const {
        const __m256i low = _mm256_mask_blend_epi64(0x2, words_[W0], words_[W1]);
        const __m256i high = _mm256_mask_blend_epi64(0x8, words_[W2], words_[W3]);
        return _mm256_mask_blend_epi64(0xC, low, high);
    }

private:
    template <int... Words>
    BroadcastWords(const uint8_t* block, std::integer_sequence<int, Words...>)
        : words_{Broadcast(block, Words)...} {}

    __m256i words_[16];
};

struct Avx512 {
    using Words = BroadcastWords;

    static __m256i By32(__m256i x) { return _mm256_ror_epi64(x, 32); }
    static __m256i By24(__m256i x) { return _mm256_ror_epi64(x, 24); }
    static __m256i By16(__m256i x) { return _mm256_ror_epi64(x, 16); }
    static __m256i By63(__m256i x) { return _mm256_ror_epi64(x, 63); }
};

}  // namespace

void Blake2bAvx512(uint64_t state[8], uint64_t counter[2], const uint8_t* blocks, size_t count,
                   uint32_t length, bool last) {
    Blake2bVectorBlocks<Avx512>(state, counter, blocks, count, length, last);
}

}  // namespace sumworks::kernels
