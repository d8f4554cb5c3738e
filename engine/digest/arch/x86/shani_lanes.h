// Several messages interleaved on the SHA extensions, each lane with its own block count.
// One message is a single chain of round instructions, each waiting on the last; the unit
// can start one every cycle or so, so streams interleaved with it run almost for free.
// Form supplies Registers, Load(state), Store(registers, state) and
// Streams<N>(registers[N], blocks[N], count), as in sha1_shani_rounds.h and
// sha256_shani_rounds.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Internal linkage: only the files built with the SHA extensions include this.
namespace sumworks::kernels {
namespace {

// Runs `count` blocks of the K lanes listed in `lanes`, from `done` blocks into each.
template <class Form, size_t K>
inline void InterleavedRun(uint32_t* const states[], const uint8_t* const blocks[],
                           const size_t lanes[], const size_t done[], size_t count) {
    typename Form::Registers r[K];
    const uint8_t* streams[K];
    for (size_t k = 0; k < K; ++k) {
        r[k] = Form::Load(states[lanes[k]]);
        streams[k] = blocks[lanes[k]] + 64 * done[lanes[k]];
    }
    const uint8_t* const(&fixed)[K] = streams;
    Form::template Streams<K>(r, fixed, count);
    for (size_t k = 0; k < K; ++k) {
        Form::Store(r[k], states[lanes[k]]);
    }
}

// Calls InterleavedRun<Form, K> for the K = busy given at run time (1 .. Max).
template <class Form, size_t K, size_t Max>
inline void InterleavedRunOf(size_t busy, uint32_t* const states[], const uint8_t* const blocks[],
                             const size_t lanes[], const size_t done[], size_t count) {
    if constexpr (K < Max) {
        if (busy != K) {
            return InterleavedRunOf<Form, K + 1, Max>(busy, states, blocks, lanes, done, count);
        }
    }
    InterleavedRun<Form, K>(states, blocks, lanes, done, count);
}

// The lanes with blocks left go together as far as the shortest of them; then the rest again.
template <class Form, size_t Lanes>
inline void InterleavedLanes(uint32_t* const states[], const uint8_t* const blocks[],
                             const size_t counts[]) {
    size_t done[Lanes] = {};
    for (;;) {
        size_t lanes[Lanes];
        size_t busy = 0;
        size_t together = 0;
        for (size_t l = 0; l < Lanes; ++l) {
            if (counts[l] > done[l]) {
                const size_t left = counts[l] - done[l];
                together = busy == 0 ? left : std::min(together, left);
                lanes[busy++] = l;
            }
        }
        if (busy == 0) {
            return;
        }
        InterleavedRunOf<Form, 1, Lanes>(busy, states, blocks, lanes, done, together);
        for (size_t k = 0; k < busy; ++k) {
            done[lanes[k]] += together;
        }
    }
}

}  // namespace
}  // namespace sumworks::kernels
