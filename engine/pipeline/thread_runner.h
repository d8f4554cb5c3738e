// Holds the thread on which one Runnable runs: its start, and the stop-and-join sequence.
#pragma once

#include <atomic>
#include <memory>

#include "pipeline/runnable.h"
#include "pipeline/thread_handle.h"

namespace sumworks {

class ThreadRunner {
public:
    static constexpr Milliseconds kJoinWait{500};

    ThreadRunner(std::shared_ptr<Runnable> runnable, ThreadPriority priority)
        : priority_(priority), runnable_(std::move(runnable)) {}
    // Forces a runnable that was never stopped to stopped, then lets go of it; a thread still
    // inside Run keeps it alive until it returns.
    ~ThreadRunner();
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;

    // Runs the runnable on a new thread. Marks the runner started even when no thread could be
    // created; Stop then finds nothing to join.
    void Start();
    // Asks the runnable to stop, waits at most 500 ms for its thread, and forces it stopped.
    // Returns whether the thread ended within the wait.
    bool Stop();

    Runnable& runnable() const { return *runnable_; }

private:
    void ForceStopped();
    bool started() const { return started_.load(); }

    const ThreadPriority priority_;
    ThreadHandle thread_;
    std::atomic<bool> started_{false};
    std::shared_ptr<Runnable> runnable_;
};

}  // namespace sumworks
