// BLAKE3 in hash mode with its default 32-byte result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blake3_constants.h"
#include "digest_support.h"
#include "kernels.h"

namespace sumworks {

// The message is cut into 1024-byte chunks, each hashed to a chaining value; values are
// merged pairwise into a binary tree whose left subtrees are always full. The stack holds the
// roots of the full subtrees hashed so far, one per set bit of the chunk count, and the latest
// value apart from them: the last merge of a message is its root, hashed with the ROOT flag.
// For the same reason the first chunk stays buffered until a byte beyond it arrives.
class Blake3Digest final : public FinishOnceDigest<32, false> {
public:
    Blake3Digest() : Blake3Digest(kernels::Active().blake3) {}
    // With the given kernels rather than the chosen ones: for testing each variant.
    explicit Blake3Digest(const kernels::Blake3Fns& fns) : fns_(fns) { Init(); }

    void Init() override;
    void Update(const uint8_t* data, uint32_t length) override;

    // Whole chunks taken so far, when no chunk is partly buffered (pending() is 0).
    uint64_t chunks() const { return chunks_; }
    size_t pending() const { return pending_; }
    // Takes the chaining value of a full subtree of `chunks` chunks, a power of two, hashed
    // elsewhere (Blake3Subtree); it must start at this digest's position, with pending() 0
    // and chunks() a multiple of `chunks`. One that starts the message must not be all of it.
    void AddSubtree(const uint8_t cv[kernels::kBlake3CvSize], uint64_t chunks);

private:
    static constexpr size_t kChunkSize = kernels::kBlake3ChunkSize;
    static constexpr size_t kMaxDepth = 65;  // 64 bits of chunk count and the latest value

    void Push(const uint8_t cv[kernels::kBlake3CvSize], unsigned level);
    // Merges the top pairs until the stack holds one full subtree per set bit of chunks_.
    void Settle();
    void Finish(uint8_t* bytes) override;

    kernels::Blake3Fns fns_;
    uint8_t stack_[kMaxDepth][kernels::kBlake3CvSize];
    size_t depth_;
    uint64_t chunks_;  // chunks whose values are in the stack
    alignas(64) uint8_t chunk_[kChunkSize];
    size_t pending_;  // bytes of the latest chunk, in chunk_
};

// The chaining value of the full subtree of `chunks` whole chunks (a power of two) at `data`,
// whose first chunk has chunk counter `counter`: never the root of a message.
void Blake3Subtree(const kernels::Blake3Fns& fns, const uint8_t* data, uint64_t chunks,
                   uint64_t counter, uint8_t cv[kernels::kBlake3CvSize]);

}  // namespace sumworks
