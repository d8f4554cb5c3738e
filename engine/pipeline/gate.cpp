/*
 * Threads sleep here while the closed flag is set; once opened, later waits return at once until
 * Close.
 */
#include "pipeline/gate.h"

namespace sumworks {

bool Gate::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void Gate::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void Gate::Open() {
    {
        std::lock_guard lock(mutex_);
        closed_ = false;
    }
    opened_.notify_all();
}

void Gate::Wait(Milliseconds limit) {
    std::unique_lock lock(mutex_);
    const auto isOpen = [this] { return !closed_; };
    // A negative limit would expire at once in wait_for, so kInfinite waits untimed.
    if (limit == kInfinite) {
        opened_.wait(lock, isOpen);
    } else {
        (void)opened_.wait_for(lock, limit, isOpen);
    }
}

}  // namespace sumworks
