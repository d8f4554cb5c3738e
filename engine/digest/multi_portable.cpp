// The portable multi-stream kernels: each lane through the fastest portable single-stream
// kernel, one after another. They give every processor the multi-stream interface; the gain
// comes from the instruction-set variants in arch/x86/.
#include "kernels.h"

namespace sumworks::kernels {
namespace {

template <auto Single>
void EachLane(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]) {
    for (size_t lane = 0; lane < kPortableMultiLanes; ++lane) {
        if (counts[lane] != 0) {
            Single(states[lane], blocks[lane], counts[lane]);
        }
    }
}

}  // namespace

void Md5MultiPortable(uint32_t* const states[], const uint8_t* const blocks[],
                      const size_t counts[]) {
    EachLane<Md5Unrolled>(states, blocks, counts);
}

void Sha1MultiPortable(uint32_t* const states[], const uint8_t* const blocks[],
                       const size_t counts[]) {
    EachLane<Sha1Unrolled>(states, blocks, counts);
}

void Sha256MultiPortable(uint32_t* const states[], const uint8_t* const blocks[],
                         const size_t counts[]) {
    EachLane<Sha256Scalar>(states, blocks, counts);
}

}  // namespace sumworks::kernels
