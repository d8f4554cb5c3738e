// The body of a run on a worker: reads the job's input in large pieces, hashes them block by
// block, writes the result and sends the run's notices. A large input is read ahead on a thread
// of its own while the worker hashes; runs of one method may be hashed together.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "jobs/byte_stream.h"
#include "jobs/job.h"
#include "pipeline/event.h"

namespace sumworks {

// The unit of hashing, progress and the cancel check.
inline constexpr uint32_t kBlockSize = 16384;
// The most one read asks for: each read call costs a system call and a kernel entry, which for
// 16 KiB from the page cache takes as long as hashing it with a fast kernel.
inline constexpr uint32_t kReadSize = 1u << 18;
// From this size on, the input is read ahead into kReadAheadSlots buffers of kReadAheadSize
// while the worker hashes, so that hashing waits for no read (except for the CRCs, which hash
// faster than reading gives them data anyway).
inline constexpr uint64_t kReadAheadFrom = 8u << 20;
inline constexpr uint32_t kReadAheadSize = 1u << 20;
inline constexpr int kReadAheadSlots = 4;

// One run of a job as a worker takes it: the job, the event its end sets (may be null) and the
// input it reads (null: the job's own).
struct RunOrder {
    std::shared_ptr<Job> job;
    std::shared_ptr<Event> ended;
    ByteStream* input = nullptr;
};

// The body of one run of `job` on the calling thread, over its own input.
void JobMain(const std::shared_ptr<Job>& job);

// Carries out one run of `job` on the calling thread, reading `input` (the job's own input in
// JobMain) from its start. Every run ends Finished, with one closing notice when the job has a
// callback: ProgressUpdate and ProgressDone when the result was written, ProgressCancelled when
// cancelled, ProgressFailed with the bytes hashed when there was no open input or output, the
// input failed to read, or anything threw. Both streams stay open for a later run.
void RunJob(const std::shared_ptr<Job>& job, ByteStream& input);

// RunJob over the order's input, then sets its end event.
void RunOrdered(const RunOrder& order);

// Hashes up to `width` runs of `method` together on the calling thread, `first` and those
// `next` gives: each file's next piece is read in turn and a block of each is hashed in one
// UpdateBatch. A run that ends sends its closing notice and sets its end event at once, and its
// lane takes the next run from `next`; each run ends as RunJob would end it alone.
void RunJobsTogether(int32_t method, uint32_t width, RunOrder first,
                     const std::function<std::optional<RunOrder>()>& next);

}  // namespace sumworks
