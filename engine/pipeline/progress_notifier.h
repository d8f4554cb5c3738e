// Sends a job's progress (notice ProgressUpdate with the bytes hashed) about every 290 ms while
// its run lasts.
#pragma once

#include <atomic>
#include <memory>

#include "jobs/job.h"
#include "jobs/progress.h"
#include "pipeline/gate.h"
#include "pipeline/runnable.h"

namespace sumworks {

// Shared by the reader thread's ThreadRunner and the notifier thread, so it lives until the
// thread has left Run even when the reader stops waiting for it. It keeps the job alive as
// long, and reads nothing of it but bytesDone.
class ProgressNotifier : public Runnable {
public:
    static constexpr Milliseconds kPause{20};
    static constexpr Milliseconds kGateWait{250};

    ProgressNotifier(std::shared_ptr<Job> job, CallbackTarget target);
    ~ProgressNotifier() override = default;

    // Ends the loop at its next look, cutting its current wait short.
    void RequestStop() override {
        stopRequested_.store(true);
        stop_.Open();
    }
    // Closes the gate and clears the stop request.
    void Reset() override;
    // The progress loop; an exception from the callback ends it quietly.
    void Run() override;
    // Cuts the current wait short.
    void Wake() override { stop_.Open(); }

private:
    void Loop();
    // Waits `limit` or until a stop or wake; true when the loop is to end.
    bool PauseUntilStop(Milliseconds limit);

    std::atomic<bool> stopRequested_{false};
    Gate stop_;  // opened by a stop or wake: every later wait returns at once
    std::shared_ptr<Job> job_;
    const CallbackTarget target_;
};

}  // namespace sumworks
