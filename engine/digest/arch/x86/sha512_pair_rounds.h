// SHA-512 on the pair schedule (pair_schedule.h) with its rounds written out as instructions:
// the compiler's own code for the rounds of sha2_rounds.h spills working words and adds moves
// once the schedule's pointers and loop counters compete for the same registers, and its
// instruction order puts work off the critical path ahead of the work on it.
//
// Eight rounds are one asm statement (GNU extended asm, AT&T syntax) with a..h, majority's
// carry and two temporaries in registers; after eight rounds the names are back where they
// started, so a loop of such groups keeps a..h in place. In a block's first eight groups
// the next pair's schedule is woven in, a few vector instructions after each round.
#pragma once

#include "sha2_pair_schedule.h"

namespace sumworks::kernels {
namespace {

// One round with the sums arranged as in Sha2Round (sha2_rounds.h): the next e is ready four
// steps after this e, the next a four steps after this a. In program order the work on e's
// chain comes first: the scheduler issues the oldest ready instruction, so what is ready
// early and is on no chain must not take the slot of what is. h serves as the choice's
// temporary once d has taken it in; bAndC and bXorC hold b & c and b ^ c on the way in and
// a & b and a ^ b, the next round's, on the way out (the majority is
// (b & c) + a & (b ^ c), the two terms having no bit in common); d becomes the new e, h the new a.
// clang-format off
#define SUMWORKS_SHA512_ROUND(A, B, D, E, F, G, H, OFFSET)                         \
    "rorx $14, %[" #E "], %[sum]\n\t"                                               \
    "rorx $18, %[" #E "], %[rot]\n\t"                                               \
    "add " #OFFSET "(%[sums]), %[" #H "]\n\t"  /* h + W + K */                      \
    "sub %[" #D "], %[bAndC]\n\t"              /* (b & c) - d */                    \
    "add %[" #H "], %[" #D "]\n\t"             /* d + h + W + K */                  \
    "mov %[" #F "], %[" #H "]\n\t"                                                  \
    "xor %[" #G "], %[" #H "]\n\t"                                                  \
    "and %[" #E "], %[" #H "]\n\t"                                                  \
    "xor %[rot], %[sum]\n\t"                                                        \
    "rorx $41, %[" #E "], %[rot]\n\t"                                               \
    "xor %[" #G "], %[" #H "]\n\t"             /* choice */                         \
    "xor %[rot], %[sum]\n\t"                   /* Σ1 */                             \
    "add %[" #H "], %[" #D "]\n\t"                                                  \
    "add %[sum], %[" #D "]\n\t"                /* new e */                          \
    "rorx $28, %[" #A "], %[sum]\n\t"                                               \
    "rorx $34, %[" #A "], %[rot]\n\t"                                               \
    "and %[" #A "], %[bXorC]\n\t"              /* a & (b ^ c) */                    \
    "xor %[rot], %[sum]\n\t"                                                        \
    "rorx $39, %[" #A "], %[rot]\n\t"                                               \
    "add %[bXorC], %[bAndC]\n\t"               /* majority - d */                   \
    "xor %[rot], %[sum]\n\t"                   /* Σ0 */                             \
    "lea (%[" #D "], %[bAndC]), %[" #H "]\n\t" /* T1 + majority */                  \
    "add %[sum], %[" #H "]\n\t"                /* new a */                          \
    "mov %[" #A "], %[bXorC]\n\t"                                                   \
    "xor %[" #B "], %[bXorC]\n\t"              /* a ^ b */                          \
    "andn %[" #A "], %[bXorC], %[bAndC]\n\t"   /* a & ~(a ^ b) = a & b */
// clang-format on

// One schedule entry of the next pair (pair_schedule.h) in AVX2, in four parts of about seven
// instructions that go between rounds: the vector work, bunched after a group of rounds,
// would hold up the rounds' instructions behind it in the front end. The entry is at
// OFFSET(%[entry]); W at entry, W + K 1280 bytes on, K 2560 bytes on. ymm0 ends up holding
// the new words, which the next entry reads as its entry[-1]; ymm1..ymm4 are temporaries.
//   W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16]
// clang-format off
#define SUMWORKS_SHA512_ENTRY_SIGMA0(OFFSET)                                         \
    "vmovdqa " #OFFSET "-224(%[entry]), %%ymm1\n\t"                                 \
    "vpalignr $8, " #OFFSET "-256(%[entry]), %%ymm1, %%ymm1\n\t" /* W[t-15..t-14] */ \
    "vpsrlq $1, %%ymm1, %%ymm2\n\t"                                                 \
    "vpsllq $63, %%ymm1, %%ymm3\n\t"                                                \
    "vpxor %%ymm3, %%ymm2, %%ymm2\n\t"                                              \
    "vpsrlq $7, %%ymm1, %%ymm3\n\t"                                                 \
    "vpxor %%ymm3, %%ymm2, %%ymm2\n\t"
#define SUMWORKS_SHA512_ENTRY_PARTIAL(OFFSET)                                        \
    "vpshufb %[rotate8], %%ymm1, %%ymm3\n\t"                                         \
    "vpxor %%ymm3, %%ymm2, %%ymm2\n\t"                         /* σ0 */             \
    "vpaddq " #OFFSET "-256(%[entry]), %%ymm2, %%ymm2\n\t"     /* + W[t-16] */      \
    "vmovdqa " #OFFSET "-96(%[entry]), %%ymm1\n\t"                                  \
    "vpalignr $8, " #OFFSET "-128(%[entry]), %%ymm1, %%ymm1\n\t" /* W[t-7..t-6] */  \
    "vpaddq %%ymm1, %%ymm2, %%ymm2\n\t"
#define SUMWORKS_SHA512_ENTRY_SIGMA1                                                 \
    "vpsrlq $19, %%ymm0, %%ymm3\n\t"                                                \
    "vpsllq $45, %%ymm0, %%ymm4\n\t"                                                \
    "vpxor %%ymm4, %%ymm3, %%ymm3\n\t"                                              \
    "vpsllq $3, %%ymm0, %%ymm4\n\t"                                                 \
    "vpxor %%ymm4, %%ymm3, %%ymm3\n\t"                                              \
    "vpsrlq $61, %%ymm0, %%ymm4\n\t"
#define SUMWORKS_SHA512_ENTRY_STORE(OFFSET)                                          \
    "vpxor %%ymm4, %%ymm3, %%ymm3\n\t"                                              \
    "vpsrlq $6, %%ymm0, %%ymm4\n\t"                                                 \
    "vpxor %%ymm4, %%ymm3, %%ymm3\n\t"                         /* σ1 of W[t-2..t-1] */ \
    "vpaddq %%ymm3, %%ymm2, %%ymm0\n\t"                                             \
    "vmovdqa %%ymm0, " #OFFSET "(%[entry])\n\t"                                     \
    "vpaddq " #OFFSET "+2560(%[entry]), %%ymm0, %%ymm3\n\t"                         \
    "vmovdqa %%ymm3, " #OFFSET "+1280(%[entry])\n\t"

// The same entry with AVX-512VL: vector rotates, and σ's three terms XORed in one VPTERNLOGQ
// (0x96: bit i is the parity of the three bits of i).
#define SUMWORKS_SHA512_ENTRY512_SIGMA0(OFFSET)                                      \
    "vmovdqa " #OFFSET "-224(%[entry]), %%ymm1\n\t"                                 \
    "vpalignr $8, " #OFFSET "-256(%[entry]), %%ymm1, %%ymm1\n\t" /* W[t-15..t-14] */ \
    "vprorq $1, %%ymm1, %%ymm2\n\t"                                                 \
    "vprorq $8, %%ymm1, %%ymm3\n\t"                                                 \
    "vpsrlq $7, %%ymm1, %%ymm1\n\t"                                                 \
    "vpternlogq $0x96, %%ymm1, %%ymm3, %%ymm2\n\t"             /* σ0 */
#define SUMWORKS_SHA512_ENTRY512_PARTIAL(OFFSET)                                     \
    "vpaddq " #OFFSET "-256(%[entry]), %%ymm2, %%ymm2\n\t"     /* + W[t-16] */      \
    "vmovdqa " #OFFSET "-96(%[entry]), %%ymm1\n\t"                                  \
    "vpalignr $8, " #OFFSET "-128(%[entry]), %%ymm1, %%ymm1\n\t" /* W[t-7..t-6] */  \
    "vpaddq %%ymm1, %%ymm2, %%ymm2\n\t"
#define SUMWORKS_SHA512_ENTRY512_SIGMA1                                              \
    "vprorq $19, %%ymm0, %%ymm3\n\t"                                                \
    "vprorq $61, %%ymm0, %%ymm4\n\t"                                                \
    "vpsrlq $6, %%ymm0, %%ymm1\n\t"                                                 \
    "vpternlogq $0x96, %%ymm1, %%ymm4, %%ymm3\n\t"             /* σ1 of W[t-2..t-1] */
#define SUMWORKS_SHA512_ENTRY512_STORE(OFFSET)                                       \
    "vpaddq %%ymm3, %%ymm2, %%ymm0\n\t"                                             \
    "vmovdqa %%ymm0, " #OFFSET "(%[entry])\n\t"                                     \
    "vpaddq " #OFFSET "+2560(%[entry]), %%ymm0, %%ymm3\n\t"                         \
    "vmovdqa %%ymm3, " #OFFSET "+1280(%[entry])\n\t"

// Eight rounds with two entries woven in, the entry's four parts named by PREFIX.
#define SUMWORKS_SHA512_WOVEN(PREFIX)                                                \
    SUMWORKS_SHA512_ROUND(a, b, d, e, f, g, h, 0)                                   \
    PREFIX##_SIGMA0(0)                                                              \
    SUMWORKS_SHA512_ROUND(h, a, c, d, e, f, g, 8)                                   \
    PREFIX##_PARTIAL(0)                                                             \
    "vmovdqa -32(%[entry]), %%ymm0\n\t"                                             \
    SUMWORKS_SHA512_ROUND(g, h, b, c, d, e, f, 32)                                  \
    PREFIX##_SIGMA1                                                                 \
    SUMWORKS_SHA512_ROUND(f, g, a, b, c, d, e, 40)                                  \
    PREFIX##_STORE(0)                                                               \
    SUMWORKS_SHA512_ROUND(e, f, h, a, b, c, d, 64)                                  \
    PREFIX##_SIGMA0(32)                                                             \
    SUMWORKS_SHA512_ROUND(d, e, g, h, a, b, c, 72)                                  \
    PREFIX##_PARTIAL(32)                                                            \
    SUMWORKS_SHA512_ROUND(c, d, f, g, h, a, b, 96)                                  \
    PREFIX##_SIGMA1                                                                 \
    SUMWORKS_SHA512_ROUND(b, c, e, f, g, h, a, 104)                                 \
    PREFIX##_STORE(32)
// clang-format on

// The operands of the eight-round groups; `sums` points at W[t] + K[t] for t = 0..7 of this
// block at sums[0, 1, 4, 5, 8, 9, 12, 13]: the entries alternate with the other block's.
#define SUMWORKS_SHA512_STATE_OPERANDS                                                         \
    [a] "+r"(a), [b] "+r"(b), [c] "+r"(c), [d] "+r"(d), [e] "+r"(e), [f] "+r"(f), [g] "+r"(g), \
        [h] "+r"(h), [bAndC] "+r"(bAndC), [bXorC] "+r"(bXorC), [sum] "=&r"(sum),               \
        [rot] "=&r"(rotated)

// Eight rounds, a..h back in their home registers after them, as one asm statement: the
// compiler keeps a..h in the same registers across the loop over the groups and has no
// round's values to juggle.
[[gnu::always_inline]] inline void Sha512AsmEightRounds(uint64_t& a, uint64_t& b, uint64_t& c,
                                                        uint64_t& d, uint64_t& e, uint64_t& f,
                                                        uint64_t& g, uint64_t& h, uint64_t& bAndC,
                                                        uint64_t& bXorC, const uint64_t* sums) {
    uint64_t sum, rotated;
    // clang-format off
    asm(SUMWORKS_SHA512_ROUND(a, b, d, e, f, g, h, 0)
        SUMWORKS_SHA512_ROUND(h, a, c, d, e, f, g, 8)
        SUMWORKS_SHA512_ROUND(g, h, b, c, d, e, f, 32)
        SUMWORKS_SHA512_ROUND(f, g, a, b, c, d, e, 40)
        SUMWORKS_SHA512_ROUND(e, f, h, a, b, c, d, 64)
        SUMWORKS_SHA512_ROUND(d, e, g, h, a, b, c, 72)
        SUMWORKS_SHA512_ROUND(c, d, f, g, h, a, b, 96)
        SUMWORKS_SHA512_ROUND(b, c, e, f, g, h, a, 104)
        : SUMWORKS_SHA512_STATE_OPERANDS
        : [sums] "r"(sums), "m"(*reinterpret_cast<const uint64_t(*)[14]>(sums))
        : "cc");
    // clang-format on
}

// Which vector instructions the schedule takes.
enum class Sha512Vectors { kAvx2, kAvx512 };

// The same eight rounds with two entries of the next pair's schedule, at `entry` and the one
// after, woven in. Memory is clobbered: the entries are written and read through `entry`.
template <Sha512Vectors kVectors>
[[gnu::always_inline]] inline void Sha512AsmEightRoundsAndTwoEntries(
    uint64_t& a, uint64_t& b, uint64_t& c, uint64_t& d, uint64_t& e, uint64_t& f, uint64_t& g,
    uint64_t& h, uint64_t& bAndC, uint64_t& bXorC, const uint64_t* sums, __m256i* entry,
    [[maybe_unused]] __m256i rotate8) {
    uint64_t sum, rotated;
    if constexpr (kVectors == Sha512Vectors::kAvx512) {
        asm volatile(SUMWORKS_SHA512_WOVEN(SUMWORKS_SHA512_ENTRY512)
                     : SUMWORKS_SHA512_STATE_OPERANDS
                     : [sums] "r"(sums), [entry] "r"(entry)
                     : "cc", "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4");
    } else {
        asm volatile(SUMWORKS_SHA512_WOVEN(SUMWORKS_SHA512_ENTRY)
                     : SUMWORKS_SHA512_STATE_OPERANDS
                     : [sums] "r"(sums), [entry] "r"(entry), [rotate8] "x"(rotate8)
                     : "cc", "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4");
    }
}

#undef SUMWORKS_SHA512_ROUND
#undef SUMWORKS_SHA512_ENTRY_SIGMA0
#undef SUMWORKS_SHA512_ENTRY_PARTIAL
#undef SUMWORKS_SHA512_ENTRY_SIGMA1
#undef SUMWORKS_SHA512_ENTRY_STORE
#undef SUMWORKS_SHA512_ENTRY512_SIGMA0
#undef SUMWORKS_SHA512_ENTRY512_PARTIAL
#undef SUMWORKS_SHA512_ENTRY512_SIGMA1
#undef SUMWORKS_SHA512_ENTRY512_STORE
#undef SUMWORKS_SHA512_WOVEN
#undef SUMWORKS_SHA512_STATE_OPERANDS

// The whole transform: blocks in pairs, each pair's rounds reading the schedule computed
// during the rounds of the pair before (see pair_schedule.h). `Sigmas` gives the vector σ0
// and σ1 for the first pair's schedule, which has no rounds to go between; `kVectors` the
// instructions of the schedule woven into the rounds.
template <class Sigmas, Sha512Vectors kVectors>
void Sha512PairAsm(uint64_t state[8], const uint8_t* blocks, size_t count) {
    using Method = Sha512Method<Sigmas>;
    using Schedule = PairSchedule<Method>;
    static_assert(Schedule::kToSums * sizeof(__m256i) == 1280 &&
                      Schedule::kToConstants * sizeof(__m256i) == 2560,
                  "the asm reaches W + K and K at these distances from W");
    constexpr int kGroups = 10;  // of eight rounds
    constexpr int kPerBlock = (Schedule::kEntries - Schedule::kLoaded) / 2;
    if (count <= 2) {
        Method::Scalar(state, blocks, count);
        return;
    }
    // Rotates each 64-bit word right by eight bits.
    const __m256i rotate8 = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8,
                                             1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8);
    Schedule schedules[2];
    int current = 0;
    auto partnerOf = [](const uint8_t* first, size_t left) {
        return left >= 2 ? first + Method::kBlockSize : first;
    };
    schedules[current].Load(blocks, partnerOf(blocks, count));
    for (int p = Schedule::kLoaded; p < Schedule::kEntries; ++p) {
        Schedule::Compute(&schedules[current].words[p]);
    }
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    while (count != 0) {
        const size_t inPair = count >= 2 ? 2 : 1;
        const uint8_t* nextPair = blocks + Method::kBlockSize * inPair;
        const size_t after = count - inPair;
        Schedule& next = schedules[1 - current];
        // With no pair after this one, the last pair is scheduled again into the spare
        // buffer: the rounds below then have no branch, and it costs one pair's vector work.
        const uint8_t* toSchedule = after != 0 ? nextPair : blocks;
        next.Load(toSchedule, partnerOf(toSchedule, after != 0 ? after : inPair));
#pragma GCC unroll 1
        for (int lane = 0; lane < static_cast<int>(inPair); ++lane) {
            const uint64_t* sums = schedules[current].Sums(lane);
            __m256i* entry = &next.words[Schedule::kLoaded + kPerBlock * lane];
            // The majority's carry for the first round, in the form the rounds keep it.
            uint64_t bAndC = b & c, bXorC = b ^ c;
            // This block's share of the next pair's entries, two in each of the first eight
            // groups of rounds.
            const uint64_t* const scheduled = sums + 16 * kPerBlock / 2;
            for (; sums != scheduled; sums += 16, entry += 2) {
                Sha512AsmEightRoundsAndTwoEntries<kVectors>(a, b, c, d, e, f, g, h, bAndC, bXorC,
                                                            sums, entry, rotate8);
            }
            const uint64_t* const end = sums + 16 * (kGroups - kPerBlock / 2);
            for (; sums != end; sums += 16) {
                Sha512AsmEightRounds(a, b, c, d, e, f, g, h, bAndC, bXorC, sums);
            }
            a += state[0];
            b += state[1];
            c += state[2];
            d += state[3];
            e += state[4];
            f += state[5];
            g += state[6];
            h += state[7];
            // Keeps these sums in general registers: vectorised (which the compiler does for
            // AVX-512), they would go through the vector unit and back between two blocks.
            asm("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f), "+r"(g), "+r"(h));
            state[0] = a;
            state[1] = b;
            state[2] = c;
            state[3] = d;
            state[4] = e;
            state[5] = f;
            state[6] = g;
            state[7] = h;
        }
        blocks = nextPair;
        count = after;
        current = 1 - current;
    }
}

}  // namespace
}  // namespace sumworks::kernels
