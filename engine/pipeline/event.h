// An event that threads can wait on with a limit, with automatic or manual reset.
#pragma once

#include <condition_variable>
#include <mutex>

#include "pipeline/sleep_priority.h"

namespace sumworks {

enum class EventReset { Automatic, Manual };

// A signalled/not-signalled flag that threads can wait on with a limit. An automatic-reset event
// lets one waiter through and clears itself; a manual-reset event stays set until Reset.
class Event {
public:
    explicit Event(EventReset reset) : manualReset_(reset == EventReset::Manual) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event was signalled within the limit.
    bool Wait(Milliseconds limit);

private:
    const bool manualReset_;
    mutable std::mutex mutex_;
    std::condition_variable signalledChanged_;
    bool signalled_ = false;
};

}  // namespace sumworks
