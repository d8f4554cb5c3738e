#include "pipeline/job_main.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pipeline/progress_notifier.h"
#include "pipeline/thread_runner.h"

namespace sumworks {

namespace {

enum class RunEnd { Completed, Cancelled, Failed };

// The read buffer of a run, page-aligned: as large as kReadSize, or as the input (rounded up to
// whole blocks) when that is smaller, so that a small file does not cost a large allocation.
class ReadBuffer {
public:
    static constexpr size_t kAlignment = 4096;

    explicit ReadBuffer(uint64_t inputSize) {
        const uint64_t blocks = std::max<uint64_t>(1, (inputSize + kBlockSize - 1) / kBlockSize);
        size_ = static_cast<uint32_t>(std::min<uint64_t>(kReadSize, blocks * kBlockSize));
        const size_t room = (size_ + kAlignment - 1) / kAlignment * kAlignment;
        data_.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, room)));
        if (!data_) {
            throw std::bad_alloc();
        }
    }
    uint8_t* data() const { return data_.get(); }
    uint32_t size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* data) const { std::free(data); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    uint32_t size_ = 0;
};

// Reads and hashes the whole input, then writes the result unless the run was cancelled or the
// input failed. The closing notice follows what was decided here. Each read fills as much of
// the buffer as the input gives; the data is then hashed in blocks, with the cancel check and
// the progress word between blocks, as if every block had been read on its own.
RunEnd HashInput(Job& job, ByteStream& input, uint64_t& bytesHashed) {
    Digest* digest = job.digest.get();
    if (digest == nullptr) {
        return RunEnd::Failed;
    }
    digest->Init();
    bool readFailed = false;
    const ReadBuffer buffer(input.size());
    for (bool reading = true; reading;) {
        const int32_t got = input.read(buffer.data(), buffer.size());
        if (got <= 0) {
            readFailed = got < 0;
            break;
        }
        for (uint32_t offset = 0; offset < static_cast<uint32_t>(got); offset += kBlockSize) {
            // Cancellation is looked at before each block is hashed: that block is not counted.
            if (job.CancelRequested() == 1) {
                reading = false;
                break;
            }
            const uint32_t length = std::min(kBlockSize, static_cast<uint32_t>(got) - offset);
            digest->Update(buffer.data() + offset, length);
            bytesHashed += length;
            job.SetBytesDone(bytesHashed);
        }
    }
    if (job.CancelRequested() == 1) {
        return RunEnd::Cancelled;
    }
    if (readFailed) {
        return RunEnd::Failed;
    }
    if (job.appendRawDigest == 1) {
        job.output.write(digest->GetBytes(), static_cast<uint32_t>(digest->GetSize()));
    }
    const char* text = digest->GetText();
    job.output.write(reinterpret_cast<const uint8_t*>(text),
                     static_cast<uint32_t>(std::strlen(text)));
    return RunEnd::Completed;
}

}  // namespace

void JobMain(const std::shared_ptr<Job>& job) {
    RunJob(job, job->input);
}

void RunJob(const std::shared_ptr<Job>& sharedJob, ByteStream& input) {
    Job& job = *sharedJob;
    job.SetState(JobState::Running);
    // The exports refuse to change the callback while the run is in progress; the run's threads
    // use this copy so that nothing reads the job's fields once it is Finished.
    const CallbackTarget target = job.Callback();
    ThreadRunner notifier(std::make_shared<ProgressNotifier>(sharedJob, target),
                          ThreadPriority::Notifier);
    uint64_t bytesHashed = 0;
    RunEnd end = RunEnd::Failed;
    try {
        // Every run reads the input from its start and writes its result at the start of the
        // output buffer, so that a job run twice gives the same result twice. Without an open
        // input or an output buffer there is nothing to hash or nowhere to put the result.
        const bool ready = input.isFile() && input.rewind() && job.output.rewind();
        if (target) {
            target.Send(ProgressStart, ready ? static_cast<int64_t>(input.size()) : 0);
            if (ready) {
                notifier.Start();
            }
        }
        if (ready) {
            end = HashInput(job, input, bytesHashed);
        }
    } catch (...) {
        end = RunEnd::Failed;  // whatever threw, the run ends below like any other
    }

    // The input and output stay with the job for a later run, until it is reset or released.
    const uint64_t outputSize = job.output.size();
    job.digest.reset();
    job.SetState(JobState::Finished);

    if (!target) {
        return;
    }
    try {
        notifier.Stop();
        switch (end) {
            case RunEnd::Completed:
                target.Send(ProgressUpdate, static_cast<int64_t>(bytesHashed));
                target.Send(ProgressDone, static_cast<int64_t>(outputSize));
                break;
            case RunEnd::Cancelled:
                target.Send(ProgressCancelled, 0);
                break;
            case RunEnd::Failed:
                target.Send(ProgressFailed, static_cast<int64_t>(bytesHashed));
                break;
        }
    } catch (...) {
        // A callback that throws during the closing notices forgoes the ones that remain.
    }
}

}  // namespace sumworks
