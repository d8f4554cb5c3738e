// The composition root of the engine: what the library builds when it is loaded and tears down
// when it is unloaded — the thread services, the progress hub, the job table and the scheduler.
#pragma once

#include <memory>

#include "jobs/job_table.h"
#include "pipeline/scheduler.h"

namespace sumworks {

class Library {
public:
    static constexpr Milliseconds kUnloadRunWait{1000};

    static Library& Instance();

    Library();
    // Stops the scheduler (its waiting runs never start), cancels the runs still going and
    // destroys the jobs, ends the progress hub, then joins the engine's threads.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    JobTable& table() { return table_; }
    Scheduler& scheduler() { return *scheduler_; }

private:
    JobTable table_;
    std::shared_ptr<Scheduler> scheduler_;
};

}  // namespace sumworks
