// The reader thread of a run: reads the job's input in large pieces, hashes them block by block
// on the same thread, writes the result and sends the run's notices.
#pragma once

#include <cstdint>
#include <memory>

#include "jobs/byte_stream.h"
#include "jobs/job.h"

namespace sumworks {

// The unit of hashing, progress and the cancel check.
inline constexpr uint32_t kBlockSize = 16384;
// The most one read asks for: each read call costs a system call and a kernel entry, which for
// 16 KiB from the page cache takes as long as hashing it with a fast kernel.
inline constexpr uint32_t kReadSize = 1u << 18;

// The body of the reader thread of one run of `job`.
void JobMain(const std::shared_ptr<Job>& job);

// Carries out one run of `job` on the calling thread, reading `input` (the job's own input in
// JobMain) from its start. Every run ends Finished, with one closing notice when the job has a
// callback: ProgressUpdate and ProgressDone when the result was written, ProgressCancelled when
// cancelled, ProgressFailed with the bytes hashed when there was no open input or output, the
// input failed to read, or anything threw. Both streams stay open for a later run.
void RunJob(const std::shared_ptr<Job>& job, ByteStream& input);

}  // namespace sumworks
