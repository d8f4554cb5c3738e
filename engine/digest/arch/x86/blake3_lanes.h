// BLAKE3 on vector lanes: one input per 32-bit lane, so the state's sixteen words are sixteen
// registers and the rounds run unchanged on all lanes at once. The message words come in
// transposed: register j holds word j of every lane's block.
//
// A kernel file instantiates these templates with its vector type, a struct providing:
//   Reg, kLanes; Set1, Add, Xor, Rot16, Rot12, Rot8, Rot7;
//   LoadLanes(const uint8_t* const lanes[], size_t offset, Reg m[16]): bytes offset..offset+63
//     of each lane, transposed;
//   StoreLanes(const Reg h[8], uint8_t* out, size_t count): lane l's eight words to
//     out + 32 l for the first `count` lanes.
// Compiled only into files built for that instruction set; everything here is inlined.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "digest/blake3_constants.h"

namespace sumworks::kernels::blake3_lanes {

template <class V>
[[gnu::always_inline]] inline void Mix(typename V::Reg v[16], size_t a, size_t b, size_t c,
                                       size_t d, typename V::Reg x, typename V::Reg y) {
    v[a] = V::Add(V::Add(v[a], v[b]), x);
    v[d] = V::Rot16(V::Xor(v[d], v[a]));
    v[c] = V::Add(v[c], v[d]);
    v[b] = V::Rot12(V::Xor(v[b], v[c]));
    v[a] = V::Add(V::Add(v[a], v[b]), y);
    v[d] = V::Rot8(V::Xor(v[d], v[a]));
    v[c] = V::Add(v[c], v[d]);
    v[b] = V::Rot7(V::Xor(v[b], v[c]));
}

// One compression on every lane: h (eight registers) becomes the output chaining value.
template <class V>
[[gnu::always_inline]] inline void Compress(typename V::Reg h[8], const typename V::Reg m[16],
                                            typename V::Reg counterLow, typename V::Reg counterHigh,
                                            uint32_t flags) {
    typename V::Reg v[16] = {
        h[0],
        h[1],
        h[2],
        h[3],
        h[4],
        h[5],
        h[6],
        h[7],
        V::Set1(kBlake3Iv[0]),
        V::Set1(kBlake3Iv[1]),
        V::Set1(kBlake3Iv[2]),
        V::Set1(kBlake3Iv[3]),
        counterLow,
        counterHigh,
        V::Set1(static_cast<uint32_t>(kBlake3BlockSize)),
        V::Set1(flags),
    };
#pragma GCC unroll 7
    for (size_t r = 0; r < 7; ++r) {
        const auto& s = kBlake3Schedule[r];
        Mix<V>(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
        Mix<V>(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
        Mix<V>(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
        Mix<V>(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
        Mix<V>(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
        Mix<V>(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
        Mix<V>(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
        Mix<V>(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    for (size_t i = 0; i < 8; ++i) {
        h[i] = V::Xor(v[i], v[i + 8]);
    }
}

// Lane pointers for a batch of `count` inputs `stride` bytes apart; the idle lanes of a
// partly filled batch repeat the last input, and their results are not stored.
template <class V>
[[gnu::always_inline]] inline void Lanes(const uint8_t* input, size_t stride, size_t count,
                                         const uint8_t* lanes[]) {
    for (size_t l = 0; l < V::kLanes; ++l) {
        lanes[l] = input + std::min(l, count - 1) * stride;
    }
}

template <class V>
[[gnu::always_inline]] inline void Chunks(const uint8_t* input, size_t count, uint64_t counter,
                                          uint8_t* cvs) {
    using Reg = typename V::Reg;
    for (size_t done = 0; done < count; done += V::kLanes) {
        const size_t batch = std::min<size_t>(V::kLanes, count - done);
        const uint8_t* lanes[V::kLanes];
        Lanes<V>(input + done * kBlake3ChunkSize, kBlake3ChunkSize, batch, lanes);
        alignas(64) uint32_t low[V::kLanes];
        alignas(64) uint32_t high[V::kLanes];
        for (size_t l = 0; l < V::kLanes; ++l) {
            const uint64_t c = counter + done + l;
            low[l] = static_cast<uint32_t>(c);
            high[l] = static_cast<uint32_t>(c >> 32);
        }
        const Reg counterLow = V::LoadAligned(low);
        const Reg counterHigh = V::LoadAligned(high);
        Reg h[8];
        for (size_t i = 0; i < 8; ++i) {
            h[i] = V::Set1(kBlake3Iv[i]);
        }
        for (size_t b = 0; b < kBlake3BlocksPerChunk; ++b) {
            Reg m[16];
            V::LoadLanes(lanes, b * kBlake3BlockSize, m);
            const uint32_t flags = (b == 0 ? kBlake3ChunkStart : 0) |
                                   (b == kBlake3BlocksPerChunk - 1 ? kBlake3ChunkEnd : 0);
            Compress<V>(h, m, counterLow, counterHigh, flags);
        }
        V::StoreLanes(h, cvs + done * kBlake3CvSize, batch);
    }
}

template <class V>
[[gnu::always_inline]] inline void Parents(const uint8_t* input, size_t count, uint8_t* cvs) {
    using Reg = typename V::Reg;
    const Reg zero = V::Set1(0);
    for (size_t done = 0; done < count; done += V::kLanes) {
        const size_t batch = std::min<size_t>(V::kLanes, count - done);
        const uint8_t* lanes[V::kLanes];
        Lanes<V>(input + done * kBlake3BlockSize, kBlake3BlockSize, batch, lanes);
        Reg m[16];
        V::LoadLanes(lanes, 0, m);  // the whole batch is read before any value is written
        Reg h[8];
        for (size_t i = 0; i < 8; ++i) {
            h[i] = V::Set1(kBlake3Iv[i]);
        }
        Compress<V>(h, m, zero, zero, kBlake3Parent);
        V::StoreLanes(h, cvs + done * kBlake3CvSize, batch);
    }
}

}  // namespace sumworks::kernels::blake3_lanes
