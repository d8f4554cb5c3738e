// The base of a thread object whose work is one Run, with the state words other threads watch.
#pragma once

#include <cstdint>
#include "pipeline/platform.h"

namespace sumworks {

enum RunState : int32_t {
    RunBuilt = 0,      // built, not started
    RunExecuting = 2,  // Run is executing
    RunReturned = 3,   // Run has returned
    RunStopping = 21,  // stop requested; Run returns at its next check
    RunStopped = 4,    // the holder has finished with the thread
};

// Locking: runState and running each have their own lock (LockedWord), never held together.
class Runnable {
public:
    Runnable() = default;
    Runnable(const Runnable&) = delete;
    Runnable& operator=(const Runnable&) = delete;
    virtual ~Runnable() = default;

    virtual void RequestStop() = 0;
    virtual void Reset() = 0;
    virtual void Run() = 0;
    virtual void Wake() = 0;

    int32_t runState() const { return runState_.Load(); }
    void SetRunState(int32_t state) { runState_.Store(state); }
    bool running() const { return running_.Load(); }
    void SetRunning(bool running) { running_.Store(running); }

private:
    LockedWord<int32_t> runState_{RunBuilt};
    LockedWord<bool> running_{false};
};

// The body of every Runnable thread: marks the runnable running, runs it, marks it returned.
void RunnableMain(Runnable& runnable);

}  // namespace sumworks
