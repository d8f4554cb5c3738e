#include "pipeline/scheduler.h"

#include <algorithm>
#include <vector>

namespace sumworks {

Scheduler::~Scheduler() {
    Teardown();
}

bool Scheduler::IsStarted() const {
    std::lock_guard guard(threadLock_);
    return threadCreated_;
}

bool Scheduler::StartOnce() {
    {
        std::lock_guard guard(threadLock_);
        if (threadCreated_ || tornDown_) {
            return threadCreated_;
        }
    }
    // Created held and outside the lock; of racing first callers only one thread is kept.
    ThreadHandle candidate =
        ThreadHandle::Spawn([self = shared_from_this()] { self->SchedulerMain(); },
                            ThreadStart::Held, ThreadPriority::Scheduler);
    if (!candidate) {
        return false;
    }
    bool kept = false;
    {
        std::lock_guard guard(threadLock_);
        if (!threadCreated_ && !tornDown_) {
            stopState_.store(kRunning);
            thread_ = candidate;
            threadCreated_ = true;
            kept = true;
        }
    }
    if (!kept) {
        candidate.Abandon();
        return IsStarted();
    }
    candidate.Resume();
    return true;
}

void Scheduler::Submit(QueueEntry entry, int queue) {
    queues_.Push(queue, std::move(entry));
    if (queue == 0) {
        urgentSubmitted_.store(true);
    }
    submitted_.store(true);
    ThreadHandle::WakeWaiters();  // the scheduler's wait looks at submitted_ again
}

void Scheduler::SchedulerMain() {
    std::vector<ThreadHandle> waitSet;
    waitSet.reserve(kWaitSetSize);
    const auto admit = [&waitSet](QueueEntry& entry) {
        if (entry.ClaimStart() && entry.thread.Resume()) {
            waitSet.push_back(std::move(entry.thread));
        } else {
            entry.thread.Abandon();  // withdrawn: its thread ends without running
        }
    };
    // Every ended run is reaped at once, so that its place is free for the next one now.
    const auto reapEnded = [&waitSet] {
        const auto ended =
            std::stable_partition(waitSet.begin(), waitSet.end(),
                                  [](const ThreadHandle& thread) { return !thread.HasEnded(); });
        for (auto it = ended; it != waitSet.end(); ++it) {
            it->Close();
        }
        waitSet.erase(ended, waitSet.end());
    };
    try {
        while (!Stopping()) {
            // Cleared before the queues are looked at: a Submit from here on wakes the wait.
            submitted_.store(false);
            urgentSubmitted_.store(false);
            reapEnded();
            // Urgent admission: queue 0 regardless of the run limit, as long as there is room.
            while (waitSet.size() < kWaitSetSize) {
                std::optional<QueueEntry> entry = queues_.PopUrgent();
                if (!entry) {
                    break;
                }
                admit(*entry);
            }
            // Limited admission: a withdrawn entry takes no place, the next one is looked at.
            while (waitSet.size() < static_cast<size_t>(kRunLimit) && !queues_.LimitedEmpty()) {
                QueueEntry entry = queues_.Pop();
                admit(entry);
            }
            // Sleeps until something changes what may start: a run ends, a run is submitted
            // that could take a place, or teardown. Nothing is ever waited for by the clock.
            (void)ThreadHandle::WaitForFirstEnd(waitSet, kInfinite, [this, &waitSet] {
                return Stopping() || urgentSubmitted_.load() ||
                       (submitted_.load() && waitSet.size() < static_cast<size_t>(kRunLimit));
            });
        }
    } catch (...) {
        // Nothing inside is expected to throw; should it, the scheduler thread ends quietly.
    }
}

void Scheduler::Teardown() {
    ThreadHandle thread;
    {
        std::lock_guard guard(threadLock_);
        if (tornDown_) {
            return;
        }
        tornDown_ = true;
        thread = thread_;
        thread_ = ThreadHandle();
        threadCreated_ = false;
    }
    if (thread) {
        stopState_.store(kStopped);
        ThreadHandle::WakeWaiters();  // ends a wait for a reader thread at once
        (void)thread.WaitForEnd(timing_.stopJoin);
        thread.Close();
    }
    // Runs still waiting are withdrawn: their threads end without running and free their jobs.
    const auto discard = [](QueueEntry& entry) {
        if (entry.ticket) {
            int32_t expected = TicketQueued;
            entry.ticket->compare_exchange_strong(expected, TicketWithdrawn);
        }
        entry.thread.Abandon();
    };
    while (std::optional<QueueEntry> entry = queues_.PopUrgent()) {
        discard(*entry);
    }
    while (!queues_.LimitedEmpty()) {
        QueueEntry entry = queues_.Pop();
        discard(entry);
    }
}

}  // namespace sumworks
