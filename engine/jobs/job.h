// The record of one job: its input and output, the digest and callback of its run, and the
// run's state, progress and cancel words.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "digest/digest.h"
#include "jobs/file_stream.h"
#include "jobs/memory_stream.h"
#include "jobs/progress.h"
#include "pipeline/event.h"
#include "sumworks.h"

namespace sumworks {

enum class JobState : int32_t {
    Idle = SW_STATE_IDLE,
    Started = SW_STATE_STARTED,
    Running = SW_STATE_RUNNING,
    Finished = SW_STATE_FINISHED,
};

// Values of a ticket word, the start permit of one queued run.
enum TicketValue : int32_t {
    TicketQueued = 1,     // the scheduler may start the run
    TicketNone = 2,       // nothing queued, or the scheduler has taken the permit and started it
    TicketWithdrawn = 3,  // cancelled before it started: the run never starts
};

// Shared by the job and the queue entry of its run; freed when neither refers to it any more.
// Only compare-and-swap moves it away from TicketQueued, so a run is either withdrawn or
// started, never both.
using TicketWord = std::atomic<int32_t>;

// bytesDone, state and cancelRequested are single words shared with the run's threads; each is
// atomic. The other fields have no lock: the exports change them only while no run of the job
// is in progress (see RunInProgress), and the run's threads use them only while it is.
class Job {
public:
    Job();
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Back to Idle with the input closed, its outcome cleared and the output detached;
    // callback, raw flag, buffer address, end event and ticket are kept.
    void Reset();
    // Closes both streams and frees the digest; what a release does before dropping the job.
    void Discard();

    // A queued run that is not withdrawn, or a run that has begun and not yet finished.
    bool RunInProgress() const;

    uint64_t BytesDone() const { return bytesDone_.load(); }
    void SetBytesDone(uint64_t bytes) { bytesDone_.store(bytes); }
    JobState State() const { return state_.load(); }
    void SetState(JobState state) { state_.store(state); }
    int32_t CancelRequested() const { return cancelRequested_.load(); }
    void SetCancelRequested(int32_t value) { cancelRequested_.store(value); }

    CallbackTarget Callback() const { return {callback, callbackUser1, callbackUser2}; }

    FileStream input;
    // What the latest IO_Input_Set came to, also one refused while a run is in progress; only
    // the exports, on the caller's thread, read or write it.
    OpenOutcome inputOutcome;
    MemoryStream output;
    int32_t appendRawDigest = 0;
    // Set (manual reset) once the latest run has sent its closing notice; null before any run.
    std::shared_ptr<Event> runEnded;
    std::shared_ptr<TicketWord> ticket;
    std::unique_ptr<Digest> digest;
    int32_t method = 0;  // of the latest run (SW_METHOD_*); 0 before one
    ProgressCallback callback = nullptr;
    int32_t callbackUser1 = 0;
    int32_t callbackUser2 = 0;

private:
    std::atomic<uint64_t> bytesDone_{0};
    std::atomic<JobState> state_{JobState::Idle};
    std::atomic<int32_t> cancelRequested_{0};
};

}  // namespace sumworks
