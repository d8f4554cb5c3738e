// The frame of the kernels that compute a block's message schedule in 256-bit vectors, two
// blocks side by side, and its rounds in scalar code (SHA-1, SHA-256 and SHA-512 on AVX2 and
// AVX-512VL). Each kernel includes this in a file compiled with its own instruction-set flags;
// everything here has internal linkage, so no copy built for one instruction set can stand
// in for another.
//
// Why it is fast:
// - one 256-bit register holds 16 bytes of consecutive schedule words of two blocks, the
//   first block in the low 128-bit lane and the second in the high lane, so every vector
//   instruction serves both blocks;
// - the vector unit computes the whole schedule, so the integer units, which the rounds keep
//   busy, do nothing else; the round constants are added in the same pass, so a round reads
//   one W[t] + K[t] from memory;
// - the schedule runs one pair of blocks ahead: its entries are spread over the rounds of the
//   pair before. Computed in a separate pass it would stall the rounds: the out-of-order
//   window is far shorter than a pass over a block pair's schedule.
//
// A method M provides:
//   Word; kRounds; kBlockSize;
//   Constants(p): the round constants of entry p, in both lanes;
//   NextWords(entry): the words of entry p >= 4 from the entries before it (entry[-8..-1]);
//   Add(x, y): lane-wise addition of words;
//   Compress(state, sums, between): one block's rounds, reading W[t] + K[t] at
//     sums[t / P * 2P + t % P] (P words of a block in each entry, see PairSchedule) and
//     calling between() after every eight rounds or so;
//   Scalar(state, blocks, count): the kernel for calls too short for the schedule to pay.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace sumworks::kernels {
namespace {

template <class M>
struct PairSchedule {
    using Word = typename M::Word;
    static constexpr int kPerLane = 16 / sizeof(Word);  // words of a block in one entry
    static constexpr int kEntries = M::kRounds / kPerLane;
    static constexpr int kLoaded = 16 / kPerLane;  // entries straight from the message
    // The three arrays lie at fixed distances, so one pointer to an entry of `words` reaches
    // all that a step needs.
    static constexpr ptrdiff_t kToSums = kEntries;
    static constexpr ptrdiff_t kToConstants = 2 * kEntries;

    __m256i words[kEntries];               // W[t], for computing later words
    __m256i wordsPlusConstants[kEntries];  // W[t] + K[t], what the rounds read
    __m256i constants[kEntries];

    PairSchedule() {
        for (int p = 0; p < kEntries; ++p) {
            constants[p] = M::Constants(p);
        }
    }

    // Entries 0..kLoaded-1: the message words of the blocks at `first` and `second` (the same
    // pointer when a block has no partner), in the CPU's byte order.
    [[gnu::always_inline]] void Load(const uint8_t* first, const uint8_t* second) {
        // Reverses the bytes of each word: block words are big-endian.
        static constexpr auto kSwap = [] {
            std::array<char, 32> swap{};
            for (int i = 0; i < 32; ++i) {
                const int size = sizeof(Word);
                swap[i] = static_cast<char>(i % 16 / size * size + size - 1 - i % size);
            }
            return swap;
        }();
        const __m256i byteSwap = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSwap.data()));
        for (int p = 0; p < kLoaded; ++p) {
            const __m256i raw =
                _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second + 16 * p),
                                    reinterpret_cast<const __m128i*>(first + 16 * p));
            words[p] = _mm256_shuffle_epi8(raw, byteSwap);
            wordsPlusConstants[p] = M::Add(words[p], constants[p]);
        }
    }

    // One later entry, at `entry` (entry p of `words`, p >= kLoaded).
    [[gnu::always_inline]] static void Compute(__m256i* entry) {
        entry[0] = M::NextWords(entry);
        entry[kToSums] = M::Add(entry[0], entry[kToConstants]);
    }

    // Where the words plus constants of the block in `lane` start; W[t] + K[t] lies at
    // t / kPerLane * 2 * kPerLane + t % kPerLane from there.
    const Word* Sums(int lane) const {
        return reinterpret_cast<const Word*>(wordsPlusConstants) + lane * kPerLane;
    }
};

// The whole transform.
template <class M>
void PairScheduled(typename M::Word* state, const uint8_t* blocks, size_t count) {
    using Schedule = PairSchedule<M>;
    // With no later pair for its schedule to overlap with, the vector schedule is a pass of
    // its own and does not pay for itself: one or two blocks take the scalar kernel.
    if (count <= 2) {
        M::Scalar(state, blocks, count);
        return;
    }
    // The entries of the next pair computed during each block's rounds, spread evenly over
    // the calls between the rounds (a block has about kRounds / 8 of them).
    constexpr int kPerBlock = (Schedule::kEntries - Schedule::kLoaded) / 2;
    constexpr int kPerCall = (kPerBlock + M::kRounds / 8 - 1) / (M::kRounds / 8);

    Schedule schedules[2];
    int current = 0;
    // A trailing odd block pairs with itself; its second lane is computed but never used. It
    // is always the last block, so its rounds have no next pair to schedule.
    auto partnerOf = [](const uint8_t* first, size_t left) {
        return left >= 2 ? first + M::kBlockSize : first;
    };
    schedules[current].Load(blocks, partnerOf(blocks, count));
    for (int p = Schedule::kLoaded; p < Schedule::kEntries; ++p) {
        Schedule::Compute(&schedules[current].words[p]);
    }
    while (count != 0) {
        const size_t inPair = count >= 2 ? 2 : 1;
        const uint8_t* nextPair = blocks + M::kBlockSize * inPair;
        const size_t after = count - inPair;
        const Schedule& schedule = schedules[current];
        Schedule& next = schedules[1 - current];
        __m256i* entry = &next.words[Schedule::kLoaded];
        __m256i* const end = &next.words[Schedule::kEntries];
        if (after != 0) {
            // The next pair's loads have no dependencies; its computed entries are spread
            // over the rounds of this pair.
            next.Load(nextPair, partnerOf(nextPair, after));
        } else {
            entry = end;  // nothing to schedule
        }
        auto between = [&]() __attribute__((always_inline)) {
            for (int i = 0; i < kPerCall && entry != end; ++i) {
                Schedule::Compute(entry++);
            }
        };
        for (int lane = 0; lane < static_cast<int>(inPair); ++lane) {
            M::Compress(state, schedule.Sums(lane), between);
        }
        blocks = nextPair;
        count = after;
        current = 1 - current;
    }
}

}  // namespace
}  // namespace sumworks::kernels
