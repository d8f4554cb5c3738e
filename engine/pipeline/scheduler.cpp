#include "pipeline/scheduler.h"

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
    gate_.Open();
    ThreadHandle::WakeWaiters();  // a wait for a running thread to end looks at submitted_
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
    try {
        while (!Stopping()) {
            submitted_.store(false);
            urgentSubmitted_.store(false);
            // Urgent admission: queue 0 regardless of the run limit, as long as there is room.
            while (waitSet.size() < kWaitSetSize) {
                std::optional<QueueEntry> entry = queues_.PopUrgent();
                if (!entry) {
                    break;
                }
                admit(*entry);
            }
            // Limited admission; a withdrawn entry still uses up its admission of this pass.
            for (size_t admitted = waitSet.size(); admitted < static_cast<size_t>(kRunLimit);
                 ++admitted) {
                if (queues_.LimitedEmpty()) {
                    break;
                }
                QueueEntry entry = queues_.Pop();
                admit(entry);
            }
            if (waitSet.empty()) {
                gate_.Close();
                // A Submit that came after the looks above but before the Close found the gate
                // open and set nothing; it is seen here. One after the Close opens the gate.
                if (queues_.AllEmpty() && !Stopping()) {
                    gate_.Wait(kInfinite);
                }
            }
            (void)stopped_.Wait(timing_.passPause);  // the pass's pause, cut short at teardown
            if (waitSet.empty()) {
                continue;
            }
            // Also ends when a run is queued that could start now: a free place should not
            // stay empty until a running run ends.
            const std::optional<size_t> ended = ThreadHandle::WaitForFirstEnd(
                waitSet, timing_.reapWait, [this, &waitSet] {
                    return Stopping() || urgentSubmitted_.load() ||
                           (submitted_.load() && waitSet.size() < static_cast<size_t>(kRunLimit));
                });
            if (Stopping()) {
                return;
            }
            if (ended) {
                waitSet[*ended].Close();
                waitSet.erase(waitSet.begin() + static_cast<std::ptrdiff_t>(*ended));
            }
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
        stopped_.Set();
        gate_.Open();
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
