// The base of a thread object whose work is one Run, with the state words other threads watch.
#pragma once

#include <atomic>
#include <cstdint>

namespace sumworks {

enum RunState : int32_t {
    RunBuilt = 0,      // built, not started
    RunExecuting = 2,  // Run is executing
    RunReturned = 3,   // Run has returned
    RunStopping = 21,  // stop requested; Run returns at its next check
    RunStopped = 4,    // the holder has finished with the thread
};

// runState and running are single words that other threads read and write; each is atomic.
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

    int32_t runState() const { return runState_.load(); }
    void SetRunState(int32_t state) { runState_.store(state); }
    bool running() const { return running_.load(); }
    void SetRunning(bool running) { running_.store(running); }

private:
    std::atomic<int32_t> runState_{RunBuilt};
    std::atomic<bool> running_{false};
};

// The body of every Runnable thread: marks the runnable running, runs it, marks it returned.
void RunnableMain(Runnable& runnable);

}  // namespace sumworks
