#include "digest_batch.h"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "kernels.h"
#include "md5_sha1.h"
#include "sha2.h"

namespace sumworks {
namespace {

// The most lanes any multi-stream kernel has.
constexpr size_t kMaxLanes = 16;

// One message's piece in a group, between BeginPiece and EndPiece.
template <class Traits>
struct Lane {
    BlockDigest<Traits>* digest;
    const uint8_t* blocks;  // whole blocks from here
    size_t count;           // how many
};

// Hashes the whole blocks of up to `kernel.lanes` pieces: the multi-stream kernel takes every
// lane up to the count of the fewestBusy-th longest, so that it never runs with fewer
// lanes busy than pays; what the longest lanes have beyond that goes through the
// single-stream kernel.
template <class Traits, class Fn>
void HashGroup(const kernels::MultiVariant<Fn>& kernel, std::span<const Lane<Traits>> group) {
    size_t sorted[kMaxLanes];
    size_t busy = 0;
    for (const auto& lane : group) {
        if (lane.count != 0) {
            sorted[busy++] = lane.count;
        }
    }
    const size_t fewest = std::max<size_t>(1, kernel.fewestBusy);
    size_t together = 0;
    if (busy >= fewest) {
        std::nth_element(sorted, sorted + fewest - 1, sorted + busy, std::greater<>());
        together = sorted[fewest - 1];
        uint32_t* states[kMaxLanes] = {};
        const uint8_t* blocks[kMaxLanes] = {};
        size_t counts[kMaxLanes] = {};
        for (size_t l = 0; l < group.size(); ++l) {
            states[l] = group[l].digest->State();
            blocks[l] = group[l].blocks;
            counts[l] = std::min(group[l].count, together);
        }
        kernel.fn(states, blocks, counts);
    }
    for (const auto& lane : group) {
        if (lane.count > together) {
            Traits::Transform(lane.digest->State(), lane.blocks + Traits::kBlockSize * together,
                              lane.count - together);
        }
    }
}

template <class Traits, class Fn>
void Batch(const kernels::MultiVariant<Fn>& kernel, std::span<const BatchPart> parts) {
    Lane<Traits> group[kMaxLanes];
    const uint8_t* tails[kMaxLanes];
    size_t tailLengths[kMaxLanes];
    size_t filled = 0;
    auto flush = [&] {
        HashGroup<Traits>(kernel, std::span<const Lane<Traits>>(group, filled));
        for (size_t l = 0; l < filled; ++l) {
            group[l].digest->EndPiece(tails[l], tailLengths[l]);
        }
        filled = 0;
    };
    for (const BatchPart& part : parts) {
        if (part.length == 0) {
            continue;  // adds nothing, and would hold a lane
        }
        auto* digest = dynamic_cast<BlockDigest<Traits>*>(part.digest);
        if (digest == nullptr) {
            // Not of this method after all: hashed on its own, as its own class does it.
            part.digest->Update(part.data, part.length);
            continue;
        }
        const uint8_t* data = part.data;
        size_t length = part.length;
        digest->BeginPiece(data, length);
        const size_t whole = length / Traits::kBlockSize;
        group[filled] = {digest, data, whole};
        tails[filled] = data + whole * Traits::kBlockSize;
        tailLengths[filled] = length - whole * Traits::kBlockSize;
        if (++filled == kernel.lanes) {
            flush();
        }
    }
    if (filled != 0) {
        flush();
    }
}

// The three multi-stream kernel forms are one type; the lists differ only in their entries.
using MultiKernel = kernels::MultiVariant<kernels::Md5MultiFn>;
static_assert(std::is_same_v<kernels::Sha1MultiFn, kernels::Md5MultiFn> &&
              std::is_same_v<kernels::Sha256MultiFn, kernels::Md5MultiFn>);

// The multi-stream kernel in use for a method, or null where there is none.
const MultiKernel* MultiKernelOf(int32_t method) {
    const auto& table = kernels::Active();
    switch (static_cast<HashMethod>(method)) {
        case HashMethod::Md5:
            return table.md5Multi;
        case HashMethod::Sha1:
            return table.sha1Multi;
        case HashMethod::Sha256:
            return table.sha256Multi;
        default:
            return nullptr;
    }
}

}  // namespace

uint32_t BatchWidth(int32_t method) {
    const MultiKernel* kernel = MultiKernelOf(method);
    // A portable kernel hashes its lanes one after another: no faster than one stream.
    return kernel == nullptr || kernel->portable ? 1 : kernel->lanes;
}

void UpdateBatch(int32_t method, std::span<const BatchPart> parts) {
    const MultiKernel* kernel = MultiKernelOf(method);
    if (kernel != nullptr && !kernel->portable && parts.size() > 1) {
        switch (static_cast<HashMethod>(method)) {
            case HashMethod::Md5:
                return Batch<Md5Traits>(*kernel, parts);
            case HashMethod::Sha1:
                return Batch<Sha1Traits>(*kernel, parts);
            default:
                return Batch<Sha256Traits>(*kernel, parts);
        }
    }
    for (const BatchPart& part : parts) {
        part.digest->Update(part.data, part.length);
    }
}

}  // namespace sumworks
