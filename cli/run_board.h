// What the listeners hear of the lanes' runs. The listeners are the only code of the runner that
// runs on the engine's threads (or inside EngineJob::cancel); the rest belongs to the thread that
// calls HashRunner::Run, which never calls the engine while it holds the lock here.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "file_stamp.h"
#include "sumworks.hpp"

namespace cli {

class RunBoard {
public:
    using Clock = std::chrono::steady_clock;

    // With `wakeOnProgress` every notice wakes the waiting thread, so that the progress line
    // follows; otherwise only a run's end does, sparing a thread switch per notice.
    RunBoard(std::size_t lanes, bool wakeOnProgress,
             std::function<void(std::size_t, int32_t)> watch);

    struct Report {
        uint64_t tag = 0;      // the run awaited on the lane (its request's index + 1); 0 none
        bool started = false;  // its Start notice came: it is reading its file
        Clock::time_point startedAt;
        uint64_t size = 0;   // with Start
        uint64_t done = 0;   // bytes hashed so far
        int32_t ending = 0;  // the kind of its closing notice, once that came
        std::string result;  // with Done
        // The file's stamp once the run was over, with Done and Failed: taken on the engine's
        // thread, beside its worker's other calls, sparing the runner's thread a call per file.
        std::optional<checksums::FileStamp> after;
    };

    // From now on the lane reports the run tagged `tag` (0: none), a run of `path`.
    void Await(std::size_t lane, uint64_t tag, std::string path);
    void Await(std::size_t lane, uint64_t tag);

    // The file of the lane's latest run. The thread that calls Run changes it only while the
    // lane has no run in flight.
    const std::string& Path(std::size_t lane) const { return paths_[lane]; }

    Report Look(std::size_t lane) const;

    // The report of the lane's run once it has ended; the lane then awaits nothing.
    std::optional<Report> TakeEnded(std::size_t lane);

    // The listener of the lane's EngineJob.
    void Hear(std::size_t lane, const sumworks::Notice& notice);

    // Waits until a notice has come since the last call, or `limit` passes.
    void WaitForNotice(Clock::duration limit);

    // Waits until no lane awaits a run that has not ended, or until `deadline`.
    void WaitForEndings(Clock::time_point deadline);

private:
    // With the lock held: the notice in the report of its lane's run.
    void Note(Report& report, const sumworks::Notice& notice,
              const std::optional<checksums::FileStamp>& after);

    const bool wakeOnProgress_;
    const std::function<void(std::size_t, int32_t)> watch_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
    std::vector<std::string> paths_;
    uint64_t notices_ = 0;
    uint64_t seen_ = 0;
};

}  // namespace cli
