#include "pipeline/scheduler.h"

#include <algorithm>
#include <vector>

#include "digest/digest_batch.h"
#include "pipeline/cpu_budget.h"
#include "pipeline/job_main.h"
#include "pipeline/thread_handle.h"

namespace sumworks {

Scheduler::Scheduler(SchedulerSettings settings)
    : urgentPlaces_(settings.urgentPlaces > 0 ? settings.urgentPlaces : CpuBudget()),
      batchWidth_(settings.batchWidth != nullptr ? settings.batchWidth : &BatchWidth),
      idleSpell_(settings.idleSpell) {}

Scheduler::~Scheduler() {
    Teardown();
}

bool Scheduler::IsStarted() const {
    std::lock_guard lock(mutex_);
    return started_ && !tornDown_;
}

int32_t Scheduler::WorkerCount() const {
    std::lock_guard lock(mutex_);
    return workers_;
}

bool Scheduler::StartOnce() {
    std::unique_lock lock(mutex_);
    if (tornDown_) {
        return false;
    }
    if (!started_) {
        started_ = true;
        (void)EnsureWorker(lock);  // for runs queued before the start
    }
    return true;
}

bool Scheduler::CanTake() const {
    if (!beside_.empty()) {
        return true;
    }
    if (!started_ || tornDown_) {
        return false;
    }
    const bool urgentWaits = queues_.Size(0) > 0;
    return (urgentWaits && urgentBusy_ < urgentPlaces_) ||
           (limitedBusy_ < kRunLimit && !queues_.LimitedEmpty());
}

bool Scheduler::EnsureWorker(std::unique_lock<std::mutex>& /*held*/) {
    if (!CanTake()) {
        return true;
    }
    if (idle_ > wakings_) {
        ++wakings_;
        work_.notify_one();
        return true;
    }
    // Every worker is busy or already woken: a new one is useful while places are left.
    const auto cap = static_cast<size_t>(urgentPlaces_ + kRunLimit) + beside_.size();
    if (static_cast<size_t>(workers_) >= cap) {
        return true;
    }
    ThreadHandle worker = ThreadHandle::Spawn([self = shared_from_this()] { self->WorkerMain(); },
                                              ThreadPriority::Reader);
    if (!worker) {
        return workers_ > 0;
    }
    ++workers_;
    ++idle_;  // idle and woken until it first looks for work
    ++wakings_;
    return true;
}

std::optional<Scheduler::Taken> Scheduler::TakeStartable() {
    if (!beside_.empty()) {
        Taken taken{QueueEntry{std::move(beside_.front()), nullptr, nullptr, nullptr, 0},
                    Place::Beside};
        beside_.pop_front();
        return taken;
    }
    if (!started_ || tornDown_) {
        return std::nullopt;
    }
    // A withdrawn entry takes no place; the next one is looked at.
    while (urgentBusy_ < urgentPlaces_) {
        std::optional<QueueEntry> entry = queues_.PopUrgent();
        if (!entry) {
            break;
        }
        if (entry->ClaimStart()) {
            return Taken{std::move(*entry), Place::Urgent};
        }
    }
    while (limitedBusy_ < kRunLimit) {
        std::optional<QueueEntry> entry = queues_.PopLimited();
        if (!entry) {
            break;
        }
        if (entry->ClaimStart()) {
            return Taken{std::move(*entry), Place::Limited};
        }
    }
    return std::nullopt;
}

std::optional<RunOrder> Scheduler::TakeSameMethod(int32_t method) {
    std::lock_guard lock(mutex_);
    if (tornDown_) {
        return std::nullopt;
    }
    const auto sameMethod = [method](const QueueEntry& entry) {
        return (entry.job && entry.method == method) ||
               (entry.ticket && entry.ticket->load() == TicketWithdrawn);
    };
    while (std::optional<QueueEntry> entry = queues_.PopUrgentIf(sameMethod)) {
        if (entry->ClaimStart()) {
            return RunOrder{std::move(entry->job), std::move(entry->ended), nullptr};
        }
    }
    return std::nullopt;
}

void Scheduler::Execute(Taken& taken) {
    QueueEntry& entry = taken.entry;
    try {
        if (!entry.job) {
            if (entry.body) {
                entry.body();
            }
            return;
        }
        const uint32_t width = taken.place == Place::Urgent ? batchWidth_(entry.method) : 1;
        RunOrder first{std::move(entry.job), std::move(entry.ended), nullptr};
        if (width > 1) {
            RunJobsTogether(entry.method, width, std::move(first),
                            [this, method = entry.method] { return TakeSameMethod(method); });
        } else {
            RunOrdered(first);
        }
    } catch (...) {
        // A run's body ends quietly; its job learns of it by its own notices.
    }
}

void Scheduler::WorkerMain() {
    std::unique_lock lock(mutex_);
    bool woken = true;  // made, or woken, for a run that could start
    const auto settleWaking = [this, &woken] {
        if (woken && wakings_ > 0) {
            --wakings_;
        }
        woken = false;
    };
    for (;;) {
        std::optional<Taken> taken = TakeStartable();
        settleWaking();
        if (!taken) {
            if (tornDown_ && beside_.empty()) {
                break;
            }
            woken = work_.wait_for(lock, idleSpell_,
                                   [this] { return CanTake() || (tornDown_ && beside_.empty()); });
            if (!woken) {
                break;  // idle for a whole spell
            }
            continue;
        }
        --idle_;
        int32_t* busy = taken->place == Place::Urgent    ? &urgentBusy_
                        : taken->place == Place::Limited ? &limitedBusy_
                                                         : nullptr;
        if (busy != nullptr) {
            ++*busy;
        }
        // Another run may start beside this one: it needs a worker of its own.
        (void)EnsureWorker(lock);
        lock.unlock();
        Execute(*taken);
        taken.reset();  // whatever the run held goes before its place is free
        lock.lock();
        if (busy != nullptr) {
            --*busy;
        }
        ++idle_;
    }
    --idle_;
    wakings_ = std::min(wakings_, idle_);
    --workers_;
    // A run may have been queued while this worker decided to end.
    (void)EnsureWorker(lock);
}

bool Scheduler::Submit(QueueEntry entry, int queue) {
    std::unique_lock lock(mutex_);
    if (tornDown_) {
        return false;
    }
    const std::shared_ptr<TicketWord> ticket = entry.ticket;
    queues_.Push(queue, std::move(entry));
    if (started_ && !EnsureWorker(lock)) {
        // Nobody can take it: it is withdrawn, and the next worker to pass lets it go.
        if (ticket) {
            int32_t expected = TicketQueued;
            ticket->compare_exchange_strong(expected, TicketWithdrawn);
        }
        return false;
    }
    return true;
}

bool Scheduler::RunBeside(std::function<void()> body) {
    std::unique_lock lock(mutex_);
    if (tornDown_) {
        return false;
    }
    beside_.push_back(std::move(body));
    if (!EnsureWorker(lock)) {
        beside_.pop_back();
        return false;
    }
    return true;
}

void Scheduler::Teardown() {
    std::vector<QueueEntry> dropped;
    {
        std::lock_guard lock(mutex_);
        if (tornDown_) {
            return;
        }
        tornDown_ = true;
        // Runs still waiting are withdrawn: they never start, and their jobs are let go below.
        const auto withdraw = [&dropped](QueueEntry entry) {
            if (entry.ticket) {
                int32_t expected = TicketQueued;
                entry.ticket->compare_exchange_strong(expected, TicketWithdrawn);
            }
            dropped.push_back(std::move(entry));
        };
        while (std::optional<QueueEntry> entry = queues_.PopUrgent()) {
            withdraw(std::move(*entry));
        }
        while (!queues_.LimitedEmpty()) {
            withdraw(queues_.Pop());
        }
    }
    work_.notify_all();
}

}  // namespace sumworks
