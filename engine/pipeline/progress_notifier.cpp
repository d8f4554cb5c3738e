#include "pipeline/progress_notifier.h"

namespace sumworks {

ProgressNotifier::ProgressNotifier(std::shared_ptr<Job> job, CallbackTarget target)
    : job_(std::move(job)), target_(target) {
    SetRunState(RunBuilt);
    SetRunning(false);
    Reset();
}

void ProgressNotifier::Reset() {
    stop_.Close();
    stopRequested_.store(false);
}

void ProgressNotifier::Run() {
    try {
        Loop();
    } catch (...) {
        // A failing callback ends the periodic notices of this run, not the run.
    }
}

bool ProgressNotifier::PauseUntilStop(Milliseconds limit) {
    stop_.Wait(limit);
    return stopRequested_.load() || runState() == RunStopping;
}

void ProgressNotifier::Loop() {
    // About one notice every kPause + kPause + kGateWait; a stop ends any of the waits at once.
    for (;;) {
        if (PauseUntilStop(kPause)) {
            return;
        }
        target_.Send(ProgressUpdate, static_cast<int64_t>(job_->BytesDone()));
        if (PauseUntilStop(kPause) || PauseUntilStop(kGateWait)) {
            return;
        }
    }
}

}  // namespace sumworks
