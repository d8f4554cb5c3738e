#include "pipeline/gate.h"

namespace sumworks {

bool Gate::IsClosed() const {
    std::lock_guard guard(closedLock_);
    return closed_;
}

void Gate::Close() {
    std::lock_guard guard(lock_);
    if (!IsClosed()) {
        {
            std::lock_guard closedGuard(closedLock_);
            closed_ = true;
        }
        event_.Reset();
    }
}

void Gate::Open() {
    std::lock_guard guard(lock_);
    if (IsClosed()) {
        event_.Set();
        std::lock_guard closedGuard(closedLock_);
        closed_ = false;
    }
}

void Gate::Wait(Milliseconds limit) {
    // An Open landing between this read and the wait sets the event first, so it is not lost.
    if (IsClosed()) {
        (void)event_.Wait(limit);
    }
}

}  // namespace sumworks
