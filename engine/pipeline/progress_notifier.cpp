#include "pipeline/progress_notifier.h"

namespace sumworks {

ProgressNotifier::ProgressNotifier(std::shared_ptr<Job> job, CallbackTarget target)
    : job_(std::move(job)), target_(target) {
    SetRunState(RunBuilt);
    SetRunning(false);
    Reset();
}

void ProgressNotifier::Reset() {
    gate_.Close();
    stopRequested_.store(false);
}

void ProgressNotifier::Run() {
    try {
        Loop();
    } catch (...) {
        // A failing callback ends the periodic notices of this run, not the run.
    }
}

void ProgressNotifier::Loop() {
    for (;;) {
        if (stopRequested_.load()) {
            return;
        }
        SleepFor(kPause);
        target_.Send(ProgressUpdate, static_cast<int64_t>(job_->BytesDone()));
        if (runState() == RunStopping) {
            return;
        }
        SleepFor(kPause);
        gate_.Wait(kGateWait);
        if (runState() == RunStopping) {
            return;
        }
    }
}

}  // namespace sumworks
