#include "pipeline/runnable.h"

namespace sumworks {

int32_t Runnable::runState() const {
    std::lock_guard guard(runStateLock_);
    return runState_;
}

void Runnable::SetRunState(int32_t state) {
    std::lock_guard guard(runStateLock_);
    runState_ = state;
}

bool Runnable::running() const {
    std::lock_guard guard(runningLock_);
    return running_;
}

void Runnable::SetRunning(bool running) {
    std::lock_guard guard(runningLock_);
    running_ = running;
}

void RunnableMain(Runnable& runnable) {
    runnable.SetRunning(true);
    runnable.SetRunState(RunExecuting);
    runnable.Run();
    runnable.SetRunState(RunReturned);
    runnable.SetRunning(false);
}

}  // namespace sumworks
