#include "blake3.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_order.h"

namespace sumworks {
namespace {

namespace k = kernels;

// Subtrees up to this many chunks are hashed level by level in one buffer of values: as many as
// a piece of a large file, so that its parents fill the kernels' lanes in all but the top few
// levels, rather than in every level above each 64 chunks.
constexpr uint64_t kGroupChunks = 256;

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

void Blake3Digest::Settle() {
    while (depth_ > static_cast<size_t>(std::popcount(chunks_))) {
        uint32_t words[8];
        ParentCv(stack_[depth_ - 2], stack_[depth_ - 1], 0, words);
        StoreCv(words, stack_[depth_ - 2]);
        --depth_;
    }
}

void Blake3Digest::Push(const uint8_t cv[k::kBlake3CvSize], unsigned level) {
    // Merging is lazy: the value pushed last stays apart until more input follows, since the
    // last merge of a message is its root.
    Settle();
    std::memcpy(stack_[depth_++], cv, k::kBlake3CvSize);
    chunks_ += uint64_t{1} << level;
}

void Blake3Digest::AddSubtree(const uint8_t cv[k::kBlake3CvSize], uint64_t chunks) {
    Push(cv, static_cast<unsigned>(std::countr_zero(chunks)));
}

void Blake3Digest::Update(const uint8_t* data, uint32_t length) {
    size_t left = length;
    while (left != 0) {
        if (pending_ == kChunkSize) {  // more input follows, so this chunk is not the only one
            uint8_t cv[k::kBlake3CvSize];
            k::Blake3ChunksPortable(chunk_, 1, chunks_, cv);
            Push(cv, 0);
            pending_ = 0;
        }
        // Whole chunks go straight from the caller's data, as the largest full subtree that
        // fits and that the chunk count so far aligns. The first one keeps a byte back: were
        // it the whole message, its value would have to be hashed as the root.
        const size_t whole = chunks_ == 0 ? (left - 1) / kChunkSize : left / kChunkSize;
        if (pending_ == 0 && whole != 0) {
            uint64_t take = std::bit_floor(static_cast<uint64_t>(whole));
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
    uint32_t cv[8];
    size_t below = depth_;  // stacked values left of the right edge's lowest node
    if (pending_ == 0 && chunks_ != 0) {
        // The message ends on a chunk boundary: its last value is already on the stack.
        for (size_t i = 0; i < 8; ++i) {
            cv[i] = LoadWord<uint32_t, std::endian::little>(stack_[depth_ - 1] + 4 * i);
        }
        --below;
    } else {
        Settle();  // a chunk follows every stacked value
        below = depth_;
        const size_t blocks =
            std::max<size_t>(1, (pending_ + k::kBlake3BlockSize - 1) / k::kBlake3BlockSize);
        std::copy(std::begin(k::kBlake3Iv), std::end(k::kBlake3Iv), cv);
        for (size_t b = 0; b + 1 < blocks; ++b) {
            k::Blake3Compress(cv, chunk_ + b * k::kBlake3BlockSize, chunks_, k::kBlake3BlockSize,
                              b == 0 ? k::kBlake3ChunkStart : 0, cv);
        }
        const size_t lastLength = pending_ - (blocks - 1) * k::kBlake3BlockSize;
        uint8_t last[k::kBlake3BlockSize] = {};
        std::memcpy(last, chunk_ + (blocks - 1) * k::kBlake3BlockSize, lastLength);
        const uint32_t flags = k::kBlake3ChunkEnd | (blocks == 1 ? k::kBlake3ChunkStart : 0) |
                               (depth_ == 0 ? k::kBlake3Root : 0);
        k::Blake3Compress(cv, last, chunks_, static_cast<uint32_t>(lastLength), flags, cv);
    }
    // Up the right edge of the tree: each stacked subtree is the left child of what follows.
    for (size_t i = below; i-- > 0;) {
        uint8_t right[k::kBlake3CvSize];
        StoreCv(cv, right);
        ParentCv(stack_[i], right, i == 0 ? k::kBlake3Root : 0, cv);
    }
    StoreCv(cv, bytes);
}

}  // namespace sumworks
