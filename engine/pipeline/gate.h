// A Gate lets one thread sleep until another opens it, or until a time limit passes.
#pragma once

#include <condition_variable>
#include <mutex>

#include "pipeline/sleep_priority.h"

namespace sumworks {

// One mutex guards the open/closed bit; waiters sleep on one condition, so an Open that lands
// while a waiter is about to sleep is never lost.
class Gate {
public:
    // A new gate is closed.
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void Close();
    void Open();
    // While the gate is closed, waits for Open for at most `limit`.
    void Wait(Milliseconds limit);
    bool IsClosed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool closed_ = true;
};

}  // namespace sumworks
