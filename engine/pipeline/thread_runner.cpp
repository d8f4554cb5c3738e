#include "pipeline/thread_runner.h"

namespace sumworks {

ThreadRunner::~ThreadRunner() {
    if (runnable_->runState() != RunStopped) {
        ForceStopped();
    }
}

void ThreadRunner::Start() {
    thread_ = ThreadHandle::Spawn([runnable = runnable_] { RunnableMain(*runnable); },
                                  ThreadStart::Running, priority_);
    started_.store(true);
}

void ThreadRunner::ForceStopped() {
    if (runnable_->running()) {
        runnable_->SetRunState(RunStopping);
        runnable_->Wake();
    }
    runnable_->RequestStop();
    runnable_->SetRunning(false);
    runnable_->SetRunState(RunStopped);
}

bool ThreadRunner::Stop() {
    if (runnable_->running()) {
        runnable_->SetRunState(RunStopping);
        runnable_->Wake();
    }
    // A thread that has not reached its loop yet would otherwise run it until the join gives
    // up: asked now, it returns at the loop's first check instead.
    runnable_->RequestStop();
    const bool joined = !started() || thread_.WaitForEnd(kJoinWait);
    ForceStopped();
    thread_.Close();
    return joined;
}

}  // namespace sumworks
