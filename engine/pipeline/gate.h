// A Gate lets one thread sleep until another opens it, or until a time limit passes.
#pragma once

#include <mutex>

#include "pipeline/platform.h"

namespace sumworks {

// Locking: `lock_` is held around the whole of Close and Open and is always taken before
// `closedLock_`; Wait takes only `closedLock_`, for one read.
class Gate {
public:
    // A new gate is closed and its event is not signalled.
    explicit Gate(EventReset reset = EventReset::Automatic) : event_(reset) {}
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { Close(); }

    void Close();
    void Open();
    // While the gate is closed, waits for Open for at most `limit`.
    void Wait(Milliseconds limit);
    bool IsClosed() const;

private:
    std::mutex lock_;
    Event event_;
    bool closed_ = true;
    mutable std::mutex closedLock_;
};

}  // namespace sumworks
