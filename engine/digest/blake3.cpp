#include "blake3.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_order.h"

namespace sumworks {
namespace {

namespace k = kernels;

// Subtrees up to this many chunks are hashed level by level in one buffer of values.
constexpr uint64_t kGroupChunks = 64;

void StoreCv(const uint32_t words[8], uint8_t* out) {
    for (size_t i = 0; i < 8; ++i) {
        StoreWord<uint32_t, std::endian::little>(words[i], out + 4 * i);
    }
}

void ParentCv(const uint8_t* left, const uint8_t* right, uint32_t flags, uint32_t out[8]) {
    uint8_t block[k::kBlake3BlockSize];
    std::memcpy(block, left, k::kBlake3CvSize);
    std::memcpy(block + k::kBlake3CvSize, right, k::kBlake3CvSize);
    k::Blake3Compress(k::kBlake3Iv, block, 0, k::kBlake3BlockSize, k::kBlake3Parent | flags, out);
}

}  // namespace

void Blake3Subtree(const k::Blake3Fns& fns, const uint8_t* data, uint64_t chunks, uint64_t counter,
                   uint8_t cv[k::kBlake3CvSize]) {
    if (chunks > kGroupChunks) {
        const uint64_t half = chunks / 2;
        uint8_t children[2 * k::kBlake3CvSize];
        Blake3Subtree(fns, data, half, counter, children);
        Blake3Subtree(fns, data + half * k::kBlake3ChunkSize, half, counter + half,
                      children + k::kBlake3CvSize);
        fns.parents(children, 1, cv);
        return;
    }
    alignas(64) uint8_t values[kGroupChunks * k::kBlake3CvSize];
    fns.chunks(data, chunks, counter, values);
    for (uint64_t n = chunks; n > 1; n /= 2) {
        fns.parents(values, n / 2, values);
    }
    std::memcpy(cv, values, k::kBlake3CvSize);
}

void Blake3Digest::Init() {
    depth_ = 0;
    chunks_ = 0;
    pending_ = 0;
    Restart();
}

void Blake3Digest::Push(const uint8_t cv[k::kBlake3CvSize], unsigned level) {
    uint8_t value[k::kBlake3CvSize];
    std::memcpy(value, cv, sizeof value);
    // The stack holds one subtree per set bit of chunks_: adding 2^level carries upwards.
    uint64_t units = (chunks_ >> level) + 1;
    chunks_ += uint64_t{1} << level;
    for (; (units & 1) == 0; units >>= 1) {
        uint32_t words[8];
        ParentCv(stack_[--depth_], value, 0, words);
        StoreCv(words, value);
    }
    std::memcpy(stack_[depth_++], value, sizeof value);
}

void Blake3Digest::AddSubtree(const uint8_t cv[k::kBlake3CvSize], uint64_t chunks) {
    Push(cv, static_cast<unsigned>(std::countr_zero(chunks)));
}

void Blake3Digest::Update(const uint8_t* data, uint32_t length) {
    size_t left = length;
    while (left != 0) {
        if (pending_ == kChunkSize) {  // more input follows, so this chunk is not the last
            uint8_t cv[k::kBlake3CvSize];
            k::Blake3ChunksPortable(chunk_, 1, chunks_, cv);
            Push(cv, 0);
            pending_ = 0;
        }
        if (pending_ == 0 && left > kChunkSize) {
            // Whole chunks straight from the caller's data, at least one byte kept back, as
            // the largest full subtree that fits and that the chunk count so far aligns.
            uint64_t take = std::bit_floor(static_cast<uint64_t>((left - 1) / kChunkSize));
            if (chunks_ != 0) {
                take = std::min(take, uint64_t{1} << std::countr_zero(chunks_));
            }
            uint8_t cv[k::kBlake3CvSize];
            if (take == 1) {
                k::Blake3ChunksPortable(data, 1, chunks_, cv);
            } else {
                Blake3Subtree(fns_, data, take, chunks_, cv);
            }
            Push(cv, static_cast<unsigned>(std::countr_zero(take)));
            data += take * kChunkSize;
            left -= take * kChunkSize;
            continue;
        }
        const size_t copy = std::min(kChunkSize - pending_, left);
        std::memcpy(chunk_ + pending_, data, copy);
        pending_ += copy;
        data += copy;
        left -= copy;
    }
}

void Blake3Digest::Finish(uint8_t* bytes) {
    const size_t blocks =
        std::max<size_t>(1, (pending_ + k::kBlake3BlockSize - 1) / k::kBlake3BlockSize);
    const uint32_t root = depth_ == 0 ? k::kBlake3Root : 0;
    uint32_t cv[8];
    std::copy(std::begin(k::kBlake3Iv), std::end(k::kBlake3Iv), cv);
    for (size_t b = 0; b + 1 < blocks; ++b) {
        k::Blake3Compress(cv, chunk_ + b * k::kBlake3BlockSize, chunks_, k::kBlake3BlockSize,
                          b == 0 ? k::kBlake3ChunkStart : 0, cv);
    }
    const size_t lastLength = pending_ - (blocks - 1) * k::kBlake3BlockSize;
    uint8_t last[k::kBlake3BlockSize] = {};
    std::memcpy(last, chunk_ + (blocks - 1) * k::kBlake3BlockSize, lastLength);
    const uint32_t flags = k::kBlake3ChunkEnd | (blocks == 1 ? k::kBlake3ChunkStart : 0) | root;
    k::Blake3Compress(cv, last, chunks_, static_cast<uint32_t>(lastLength), flags, cv);
    // Up the right edge of the tree: each stacked subtree is the left child of what follows.
    for (size_t i = depth_; i-- > 0;) {
        uint8_t right[k::kBlake3CvSize];
        StoreCv(cv, right);
        ParentCv(stack_[i], right, i == 0 ? k::kBlake3Root : 0, cv);
    }
    StoreCv(cv, bytes);
}

}  // namespace sumworks
