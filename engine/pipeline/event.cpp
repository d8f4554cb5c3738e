/*
 * Guards a flag with a mutex and waits on the flag itself, so a Set that comes before the Wait is
 * not lost.
 */
#include "pipeline/event.h"

namespace sumworks {

void Event::Set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    signalledChanged_.notify_all();
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool Event::Wait(Milliseconds limit) {
    std::unique_lock lock(mutex_);
    const auto isSignalled = [this] { return signalled_; };
    if (limit == kInfinite) {
        signalledChanged_.wait(lock, isSignalled);
    } else if (!signalledChanged_.wait_for(lock, limit, isSignalled)) {
        return false;
    }
    // Set wakes all waiters, but the first to clear the flag under the lock sends the others back
    // to waiting.
    if (!manualReset_) {
        signalled_ = false;
    }
    return true;
}

}  // namespace sumworks
