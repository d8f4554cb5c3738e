// The six run queues of the scheduler: growing rings of waiting runs, queue 0 the most urgent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "jobs/job.h"
#include "pipeline/event.h"

namespace sumworks {

// One waiting run and the start permit it shares with its job. A job's run names the job, the
// event its end sets and its method, so that a worker can hash runs of one method together;
// any other work is a plain body.
struct QueueEntry {
    std::function<void()> body;
    std::shared_ptr<TicketWord> ticket;
    std::shared_ptr<Job> job;
    std::shared_ptr<Event> ended;
    int32_t method = 0;

    // Takes the permit: true (and the word moves to TicketNone) when the run may start now.
    // An entry without a ticket, or whose run was withdrawn, never starts.
    bool ClaimStart() const;
};

// Locking: one lock for all six rings, taken by each operation alone and never held while a
// thread is resumed or waited for.
class SchedulerQueues {
public:
    static constexpr int kQueueCount = 6;
    static constexpr int32_t kInitialCapacity = 128;

    SchedulerQueues();

    // Appends to queue `queue` (0..5), growing its ring when it becomes full. May throw
    // std::bad_alloc, leaving the queue as it was.
    void Push(int queue, QueueEntry entry);
    // The oldest entry of the lowest-numbered non-empty queue; an empty entry when all are empty.
    QueueEntry Pop();
    // The oldest entry of the lowest-numbered non-empty queue among 1 to 5, if any.
    std::optional<QueueEntry> PopLimited();
    // The oldest entry of queue 0, if any.
    std::optional<QueueEntry> PopUrgent();
    // The oldest entry of queue 0 when `wanted` holds for it.
    std::optional<QueueEntry> PopUrgentIf(const std::function<bool(const QueueEntry&)>& wanted);
    // True when queues 1 to 5 are empty.
    bool LimitedEmpty() const;
    bool AllEmpty() const;

    int32_t Capacity(int queue) const;
    int32_t Size(int queue) const;

private:
    struct Ring {
        std::vector<QueueEntry> items = std::vector<QueueEntry>(kInitialCapacity);
        int32_t head = 0;
        int32_t tail = 0;

        bool empty() const { return head == tail; }
        void Push(QueueEntry entry);
        QueueEntry Pop();
    };

    std::array<Ring, kQueueCount> queues_;
    mutable std::mutex queueLock_;
};

}  // namespace sumworks
