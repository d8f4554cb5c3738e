// Several digests fed from the same blocks, so that one read of a file gives the result of
// every method a caller asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "digest/digest.h"
#include "jobs/memory_stream.h"

namespace sumworks {

// The method number a job carries while its run hashes with a DigestSet: never one of
// HashCalc's, so such a run is never hashed together with runs of a single method.
inline constexpr int32_t kMethodSet = -1;

// The most methods one run hashes at once: each method of the engine once.
inline constexpr int32_t kMaxMethodsPerRun = 16;

class DigestSet : public Digest {
public:
    // A set of `count` methods in the order given, or null when `methods` is null, `count` is
    // outside 1..kMaxMethodsPerRun, or a method is not built or named twice.
    static std::unique_ptr<DigestSet> Create(const int32_t* methods, int32_t count);

    void Init() override;
    void Update(const uint8_t* data, uint32_t length) override;
    // The first method's results; the run writes every method's through WriteResults.
    const char* GetText() override;
    const uint8_t* GetBytes() override;
    int32_t GetSize() const override;

    // Each method's result in order: its raw bytes when `withBytes`, then its text and a zero;
    // one more zero after the last.
    void WriteResults(MemoryStream& output, bool withBytes);

private:
    std::vector<std::unique_ptr<Digest>> parts_;
};

}  // namespace sumworks
