// Decides when queued reader threads start: queue 0 without limit, queues 1 to 5 while fewer
// than two runs go on. It reaps every ended reader thread at once and sleeps only on a
// condition (a run submitted, a run ended, teardown), so a free place never stays empty.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "pipeline/scheduler_queues.h"
#include "pipeline/thread_handle.h"

namespace sumworks {

struct SchedulerTiming {
    Milliseconds stopJoin{1000};  // longest wait for the scheduler thread at teardown
};

// Threads: the caller's (StartOnce, Submit), the scheduler thread (SchedulerMain) and the
// unloading one (Teardown). Lock order: the gate's own pair only; the queue lock alone.
class Scheduler : public std::enable_shared_from_this<Scheduler> {
public:
    static constexpr int32_t kRunLimit = 2;
    // The most runs that go on at once, queue 0 included; further ones wait for a place.
    static constexpr size_t kWaitSetSize = 64;

    explicit Scheduler(SchedulerTiming timing = {}) : timing_(timing) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Starts the scheduler thread unless it runs already. False when it cannot be started.
    bool StartOnce();
    // Queues a run and wakes the scheduler. May throw std::bad_alloc; the run is then not queued.
    void Submit(QueueEntry entry, int queue);
    // Stops the thread (waiting at most stopJoin for it) and discards every waiting run: their
    // threads end without running. Idempotent.
    void Teardown();

    SchedulerQueues& queues() { return queues_; }
    bool IsStarted() const;

private:
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kStopped = 2;

    void SchedulerMain();
    bool Stopping() const { return stopState_.load() == kStopped; }

    const SchedulerTiming timing_;
    // Set by Submit, cleared by each pass before it admits. The scheduler's wait looks at them
    // under the thread registry's lock, which Submit takes after setting them (WakeWaiters), so
    // a run queued while the scheduler waits is never missed.
    std::atomic<bool> submitted_{false};
    std::atomic<bool> urgentSubmitted_{false};
    SchedulerQueues queues_;
    std::atomic<int32_t> stopState_{kStopped};
    mutable std::mutex threadLock_;  // guards thread_, threadCreated_ and tornDown_
    ThreadHandle thread_;
    bool threadCreated_ = false;
    bool tornDown_ = false;
};

}  // namespace sumworks
