// One thread sends the periodic progress of every run that has a callback: notice
// ProgressUpdate with the bytes hashed so far, first after 20 ms, then about every 290 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "jobs/job.h"
#include "jobs/progress.h"
#include "pipeline/sleep_priority.h"

namespace sumworks {

// The thread is made on the first Watch and stays for the library's life; while nothing is
// watched it sleeps without waking. It keeps each watched job alive until Unwatch.
class ProgressHub {
public:
    static constexpr Milliseconds kFirstNotice{20};
    static constexpr Milliseconds kInterval{290};
    // The longest Unwatch waits for a notice of its run that is being sent.
    static constexpr Milliseconds kSendWait{500};

    // The hub of the library; made at load, so that it outlives the scheduler and the jobs.
    static ProgressHub& Instance();

    ProgressHub();
    ~ProgressHub();
    ProgressHub(const ProgressHub&) = delete;
    ProgressHub& operator=(const ProgressHub&) = delete;

    // Begins the periodic notices of a run of `job`. 0 when they cannot be sent (no thread, or
    // after Shutdown): the run then goes on without them.
    uint64_t Watch(std::shared_ptr<const Job> job, CallbackTarget target);
    // Ends them: no notice of the run begins after this returns. One being sent is waited for
    // at most kSendWait, so a callback that is slow to return delays the run's end only so long.
    void Unwatch(uint64_t watch);
    // Runs watched now (a run whose callback threw is dropped by the hub itself).
    size_t WatchedCount() const;
    // Ends the thread at its next look; later Watch calls send nothing. At unload.
    void Shutdown();

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the thread, which may outlive the hub
};

}  // namespace sumworks
