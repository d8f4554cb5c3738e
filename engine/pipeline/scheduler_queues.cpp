/*
 * Keeps waiting runs in numbered rings, one per queue, until a worker takes them. Entries leave a
 * ring in the order they came, and where several queues are searched the lowest number wins, so a
 * steady flow into queue 1 holds back those after it. One lock covers the rings and is held for a
 * single call, so an answer about size or emptiness can be outdated once it returns. Popping does
 * not start a run: the taker must still win its ticket through ClaimStart.
 */
#include "pipeline/scheduler_queues.h"

namespace sumworks {

// Starting and withdrawing both exchange the ticket from TicketQueued, so only one can succeed. An
// entry without a ticket cannot be claimed.
bool QueueEntry::ClaimStart() const {
    if (!ticket) {
        return false;
    }
    int32_t expected = TicketQueued;
    return ticket->compare_exchange_strong(expected, TicketNone);
}

void SchedulerQueues::Ring::Push(QueueEntry entry) {
    const auto capacity = static_cast<int32_t>(items.size());
    // The write below fills the last free slot when the tail would meet the head: grow first, so
    // that a failed allocation leaves the ring unchanged.
    if ((tail + 1) % capacity == head) {
        std::vector<QueueEntry> grown(items.size() * 2);
        int32_t count = 0;
        // Unwraps the ring: with capacity 4, head 2 and tail 1, slots 2, 3, 0 move to 0, 1, 2, and
        // tail becomes 3.
        for (int32_t slot = head; slot != tail; slot = (slot + 1) % capacity) {
            grown[count++] = std::move(items[slot]);
        }
        items.swap(grown);
        head = 0;
        tail = count;
    }
    items[tail] = std::move(entry);
    // Growth may have made `capacity` stale, so the size is read again.
    tail = (tail + 1) % static_cast<int32_t>(items.size());
}

QueueEntry SchedulerQueues::Ring::Pop() {
    QueueEntry entry = std::move(items[head]);
    // A moved-from entry may still hold resources; the blank one releases them now, not when the
    // slot is reused.
    items[head] = QueueEntry{};
    head = (head + 1) % static_cast<int32_t>(items.size());
    return entry;
}

SchedulerQueues::SchedulerQueues() = default;

void SchedulerQueues::Push(int queue, QueueEntry entry) {
    std::lock_guard guard(queueLock_);
    queues_[queue].Push(std::move(entry));
}

QueueEntry SchedulerQueues::Pop() {
    std::lock_guard guard(queueLock_);
    for (Ring& ring : queues_) {
        if (!ring.empty()) {
            return ring.Pop();
        }
    }
    return QueueEntry{};
}

std::optional<QueueEntry> SchedulerQueues::PopLimited() {
    std::lock_guard guard(queueLock_);
    for (int queue = 1; queue < kQueueCount; ++queue) {
        if (!queues_[queue].empty()) {
            return queues_[queue].Pop();
        }
    }
    return std::nullopt;
}

std::optional<QueueEntry> SchedulerQueues::PopUrgent() {
    std::lock_guard guard(queueLock_);
    if (queues_[0].empty()) {
        return std::nullopt;
    }
    return queues_[0].Pop();
}

// Tests the head alone, which keeps the order. `wanted` runs under the lock and must not call back
// into these queues.
std::optional<QueueEntry> SchedulerQueues::PopUrgentIf(
    const std::function<bool(const QueueEntry&)>& wanted) {
    std::lock_guard guard(queueLock_);
    Ring& ring = queues_[0];
    if (ring.empty() || !wanted(ring.items[ring.head])) {
        return std::nullopt;
    }
    return ring.Pop();
}

bool SchedulerQueues::LimitedEmpty() const {
    std::lock_guard guard(queueLock_);
    for (int queue = 1; queue < kQueueCount; ++queue) {
        if (!queues_[queue].empty()) {
            return false;
        }
    }
    return true;
}

bool SchedulerQueues::AllEmpty() const {
    std::lock_guard guard(queueLock_);
    for (const Ring& ring : queues_) {
        if (!ring.empty()) {
            return false;
        }
    }
    return true;
}

int32_t SchedulerQueues::Capacity(int queue) const {
    std::lock_guard guard(queueLock_);
    return static_cast<int32_t>(queues_[queue].items.size());
}

int32_t SchedulerQueues::Size(int queue) const {
    std::lock_guard guard(queueLock_);
    const Ring& ring = queues_[queue];
    const auto capacity = static_cast<int32_t>(ring.items.size());
    // Adding capacity keeps a wrapped ring positive: head 6, tail 1, capacity 8 gives 3.
    return (ring.tail - ring.head + capacity) % capacity;
}

}  // namespace sumworks
