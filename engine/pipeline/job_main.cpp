#include "pipeline/job_main.h"

#include <cstring>

#include "pipeline/progress_notifier.h"
#include "pipeline/thread_runner.h"

namespace sumworks {

namespace {

enum class RunEnd { Completed, Cancelled, Failed };

// Reads and hashes the whole input, then writes the result unless the run was cancelled or the
// input failed. The closing notice follows what was decided here.
RunEnd HashInput(Job& job, ByteStream& input, uint64_t& bytesHashed) {
    Digest* digest = job.digest.get();
    if (digest == nullptr) {
        return RunEnd::Failed;
    }
    digest->Init();
    bool readFailed = false;
    const auto block = std::make_unique<uint8_t[]>(kBlockSize);
    for (;;) {
        const int32_t got = input.read(block.get(), kBlockSize);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            readFailed = true;
            break;
        }
        // Cancellation is looked at between reading and hashing: this block is not counted.
        if (job.CancelRequested() == 1) {
            break;
        }
        digest->Update(block.get(), static_cast<uint32_t>(got));
        bytesHashed += static_cast<uint64_t>(got);
        job.SetBytesDone(bytesHashed);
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
                SleepFor(kDoneNoticeDelay);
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
